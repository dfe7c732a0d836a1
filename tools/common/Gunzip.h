#ifndef TOOLS_GUNZIP_H
#define TOOLS_GUNZIP_H

#include <string>

namespace suitetools {

// Whether the file starts with the gzip magic bytes.
bool IsGzipFile(const std::string &strPath);

// Decompresses strGz into strOut, checked to the last byte so that a cut
// download fails. Throws std::runtime_error with a message for a person.
void Gunzip(const std::string &strGz, const std::string &strOut);

} // namespace suitetools

#endif
