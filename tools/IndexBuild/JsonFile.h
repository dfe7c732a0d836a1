#ifndef TOOLS_JSONFILE_H
#define TOOLS_JSONFILE_H

#include <nlohmann/json.hpp>

#include <string>

// strText written to strPath.tmp.<pid> and renamed over strPath: a reader sees
// the old file or the whole new one. Throws std::runtime_error naming the file.
void WriteJsonFile(const std::string &strPath, const std::string &strText);

// The JSON document in strPath. Throws std::runtime_error naming the file as
// the szWhat it should be ("plan", "range result") when it is missing or no JSON.
nlohmann::json ReadJsonFile(const std::string &strPath, const char *szWhat);

#endif
