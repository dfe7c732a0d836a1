/*
 * Carries the query settings between an INI file and m_pQueryPara. ReadPQuery fills the struct
 * from the [query] section, using defaults where the file gives none, and WritePQuery prints the
 * struct under the same section. A read followed by a write therefore spells out the defaults that
 * were used. Values are taken without range checks.
 */
#include <peptideindex/IndexPeek/pquery.h>

#include <cstdio>

#include <peptideindex/IndexPeek/ACEConfigTool.h>
#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/common/FilePtr.h>

using proteomics_sdk::CErrInfo;

namespace {

const char *const SECTION = "query";

// Shared by a failed open and a failed close. It does not return, so callers need no code after
// it.
[[noreturn]] void FailWrite(const std::string &strPQueryName)
{
    CErrInfo err("CPQuery", "WritePQuery", "can't write pquery file!");
    err.Append("strPQueryName = " + strPQueryName);
    proteomics_sdk::ThrowErr(err);
}

} // namespace

void CPQuery::ReadPQuery(const std::string &strPQueryName)
{
    CACEConfigTool tool;
    tool.Open(strPQueryName);
    _PQUERY &st = m_pQueryPara;
    // The default of a text applies only when the whole section is missing; with the section
    // there, an absent key reads as empty.
    st.strResult = tool.GetString(SECTION, "result_file", "test.txt");
    st.strMetaName = tool.GetString(SECTION, "meta_name", "");
    st.strPath = tool.GetString(SECTION, "path", "");
    st.strSubString = tool.GetString(SECTION, "sub_string", "");
    // Negative values wrap into the unsigned members (-1 reads as 4294967295).
    auto fnGet = [&](const char *szKey, int nDefault) { return static_cast<uint32_t>(tool.GetInteger(SECTION, szKey, nDefault)); };
    // Unlike the texts, a number takes its default when only its key is absent or empty. The
    // conversion is atoi's, so abc reads as 0 and not as 400.
    st.tMinMass = fnGet("min_mass", 400);
    st.tMaxMass = fnGet("max_mass", 10000);
    st.tMinLen = fnGet("min_len", 4);
    st.tMaxLen = fnGet("max_len", 100);
    st.tMissCleaveSites = fnGet("max_miss_cleave_sites", 2);
    st.tPepMap = fnGet("pep_map", 1);
    // ACE matches key names without regard to case, so this also finds the pro_map that
    // WritePQuery writes.
    st.tProMap = fnGet("Pro_map", 1);
    st.tShowMass = fnGet("show_mass", 1);
    st.tShowSQ = fnGet("show_sq", 1);
    st.tShowLen = fnGet("show_len", 1);
    st.tShowMissCleaveSites = fnGet("show_cleave_site", 1);
    st.tShowPep2Pro = fnGet("show_pep2pro", 1);
    st.tShowSQEX = fnGet("show_sq_ex", 0);
    tool.Close();
}

void CPQuery::WritePQuery(const std::string &strPQueryName)
{
    // Mode w empties an existing file at once, so a failure further down leaves the old content
    // lost.
    proteomics_sdk::CFilePtr fp = proteomics_sdk::OpenFilePtr(strPQueryName, "w");
    if (!fp)
        FailWrite(strPQueryName);
    const _PQUERY &st = m_pQueryPara;
    std::FILE *f = fp.get();
    // This line has to precede the keys, because ReadPQuery looks them up in this section only.
    std::fprintf(f, "[query]\n");
    std::fprintf(f, "result_file = %s\n", st.strResult.c_str());
    std::fprintf(f, "path = %s\n", st.strPath.c_str());
    std::fprintf(f, "meta_name = %s\n", st.strMetaName.c_str());
    std::fprintf(f, "sub_string = %s\n", st.strSubString.c_str());
    // The fields are unsigned, so a value that wrapped on reading is printed in its wrapped form.
    std::fprintf(f, "min_len = %u\n", st.tMinLen);
    std::fprintf(f, "max_len = %u\n", st.tMaxLen);
    std::fprintf(f, "min_mass = %u\n", st.tMinMass);
    std::fprintf(f, "max_mass = %u\n", st.tMaxMass);
    std::fprintf(f, "max_miss_cleave_sites = %u\n", st.tMissCleaveSites);
    std::fprintf(f, "pep_map = %u\n", st.tPepMap);
    std::fprintf(f, "pro_map = %u\n", st.tProMap);
    std::fprintf(f, "show_mass = %u\n", st.tShowMass);
    std::fprintf(f, "show_sq = %u\n", st.tShowSQ);
    std::fprintf(f, "show_len = %u\n", st.tShowLen);
    std::fprintf(f, "show_cleave_site = %u\n", st.tShowMissCleaveSites);
    std::fprintf(f, "show_pep2pro = %u\n", st.tShowPep2Pro);
    std::fprintf(f, "show_sq_ex = %u\n", st.tShowSQEX);
    // A full disk shows only at the flush.
    if (!proteomics_sdk::CloseFilePtr(fp))
        FailWrite(strPQueryName);
}
