#ifndef INDEXPEEK_ACECONFIGTOOL_H
#define INDEXPEEK_ACECONFIGTOOL_H

#include <cstddef>
#include <memory>
#include <string>

#include <ace/Configuration.h>
#include <ace/Configuration_Import_Export.h>

// Typed look-ups in an INI file loaded into ACE's in-memory configuration.
// A missing or unreadable file is no failure: every look-up then answers
// with its default. Section and key names are matched by ACE (case-blind).
class CACEConfigTool {
public:
    CACEConfigTool() = default;
    CACEConfigTool(const CACEConfigTool &) = delete;
    CACEConfigTool &operator=(const CACEConfigTool &) = delete;
    virtual ~CACEConfigTool();

    // Fails only when the heap cannot be opened (also on a second Open).
    void Open(const std::string &strFileName);
    // Drops the importer; what was loaded stays.
    void Close();

    // strDefault when the section is missing; an existing section without
    // the key gives the empty text.
    std::string GetString(const std::string &strSection, const std::string &strKey, const std::string &strDefault);
    // Empty value: the default; otherwise atoi / strtoul of it.
    int GetInteger(const std::string &strSection, const std::string &strKey, int nDefault);
    size_t GetSizeT(const std::string &strSection, const std::string &strKey, size_t tDefault);
    // Empty value: the default; "0" or "1" only, anything else fails.
    bool GetBool(const std::string &strSection, const std::string &strKey, bool bDefault);

private:
    ACE_Configuration_Section_Key root_key_;
    std::unique_ptr<ACE_Ini_ImpExp> impExp;
    ACE_Configuration_Heap config;
};

#endif
