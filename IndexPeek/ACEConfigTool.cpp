/*
 * Loads an INI file into an ACE heap and hands its values out as text, numbers or switches. Open
 * must come before the look-ups; Close drops only the importer, so look-ups still work after it.
 * GetString does the actual reading and the other getters parse its text. They pass it an empty
 * default, so a missing section, a missing key and an empty value all end in the caller's own
 * default.
 */
#include <peptideindex/IndexPeek/ACEConfigTool.h>

#include <cstdlib>
#include <iostream>

#include <peptideindex/common/ErrInfo.h>

using proteomics_sdk::CErrInfo;

namespace {
constexpr size_t SECTION_TABLE_SIZE = 16;
}

CACEConfigTool::~CACEConfigTool()
{
    // Members are destroyed in reverse order of declaration, so config would go before the
    // importer that was built on it.
    Close();
    // The key refers into the heap: let it go while the heap still exists.
    root_key_ = ACE_Configuration_Section_Key();
}

void CACEConfigTool::Open(const std::string &strFileName)
{
    if (config.open(SECTION_TABLE_SIZE) == -1)
        proteomics_sdk::ThrowErrQuiet(CErrInfo("CACEConfigTool", "Open", "can't open config file!"));
    impExp = std::make_unique<ACE_Ini_ImpExp>(config);
    impExp->import_config(strFileName.c_str()); // a missing file leaves every look-up at its default
}

void CACEConfigTool::Close() { impExp.reset(); }

std::string CACEConfigTool::GetString(const std::string &strSection, const std::string &strKey,
                                      const std::string &strDefault)
{
    // The 0 means do not create, so a look-up leaves the heap's sections as they were.
    if (config.open_section(config.root_section(), strSection.c_str(), 0, root_key_) != 0)
        return strDefault;
    ACE_TString strValue;
    // An absent key leaves strValue empty; strDefault plays no part once the section is open.
    config.get_string_value(root_key_, strKey.c_str(), strValue);
    return strValue.c_str();
}

int CACEConfigTool::GetInteger(const std::string &strSection, const std::string &strKey, int nDefault)
{
    const std::string strValue = GetString(strSection, strKey, "");
    // atoi stops at the first non-digit: 12abc gives 12 and abc gives 0.
    return strValue.empty() ? nDefault : std::atoi(strValue.c_str());
}

size_t CACEConfigTool::GetSizeT(const std::string &strSection, const std::string &strKey, size_t tDefault)
{
    const std::string strValue = GetString(strSection, strKey, "");
    return strValue.empty() ? tDefault : std::strtoul(strValue.c_str(), nullptr, 10);
}

bool CACEConfigTool::GetBool(const std::string &strSection, const std::string &strKey, bool bDefault)
{
    const std::string strValue = GetString(strSection, strKey, "");
    if (strValue.empty())
        return bDefault;
    if (strValue == "0")
        return false;
    if (strValue == "1")
        return true;
    std::cerr << strKey << std::endl; // only the key goes out; the full text travels in the exception
    CErrInfo err("CACEConfigTool", "GetBool", "data format wrong!");
    err.Append("strKey=" + strKey);
    proteomics_sdk::ThrowErrQuiet(err);
}
