/*
 * Checks the text of a query file before a run relies on it. The constructor refuses a file it
 * cannot use and stores the raw text of the known keys in m_mapValue; Apply parses that text into
 * the caller's _PQUERY. The struct should already hold its defaults, because an empty number
 * leaves its field alone. The first bad value throws CQueryError, and fields set before it stay
 * changed, so a struct is not fit for use after a refusal.
 */
#include <peptideindex/IndexPeek/QueryCheck.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include <peptideindex/IndexPeek/ACEConfigTool.h>
#include <peptideindex/IndexPeek/QueryError.h>
#include <peptideindex/SeqStore/WorkDir.h>

namespace {

const char *const SECTION = "query";
// Values are single lines: no value can be this, so it marks a missing section.
const char *const NO_SECTION = "\n";

// Only keys in these three lists are stored. Given answers false for any other key, even if the
// file sets it.
const char *const TEXT_KEYS[] = {"result_file", "meta_name", "path", "sub_string"};
const char *const NUMBER_KEYS[] = {"min_mass", "max_mass", "min_len", "max_len", "max_miss_cleave_sites"};
// Apply pairs these with its aptSwitch array by position, so a new switch must go into both at the
// same place.
const char *const SWITCH_KEYS[] = {"pep_map",  "pro_map",          "show_mass",    "show_sq",
                                   "show_len", "show_cleave_site", "show_pep2pro", "show_sq_ex"};

} // namespace

CQueryCheck::CQueryCheck(const std::string &strPQueryName) : m_strPQueryName(strPQueryName)
{
    struct stat st;
    // The test stops at the first call that fails, so errno holds that call's reason.
    if (stat(strPQueryName.c_str(), &st) != 0 || access(strPQueryName.c_str(), R_OK) != 0)
        throw CQueryError("cannot read the query file " + strPQueryName + " (" + std::strerror(errno) +
                          "); give a query file: IndexPeek QUERY_FILE (default ./task.pquery)");
    // A folder can pass the readability test above, so the file type is checked separately.
    if (!S_ISREG(st.st_mode))
        throw CQueryError("the query file " + strPQueryName +
                          " is not a file; give a query file: IndexPeek QUERY_FILE");
    CACEConfigTool tool;
    tool.Open(strPQueryName);
    // GetString returns its default only for a missing section, so the marker cannot mean a
    // missing path. That one reads as empty and is refused in Apply.
    if (tool.GetString(SECTION, "path", NO_SECTION) == NO_SECTION)
        throw CQueryError("the query file " + strPQueryName +
                          " has no [query] section; put its keys below a line [query]");
    for (const char *szKey : TEXT_KEYS)
        m_mapValue[szKey] = tool.GetString(SECTION, szKey, "");
    for (const char *szKey : NUMBER_KEYS)
        m_mapValue[szKey] = tool.GetString(SECTION, szKey, "");
    for (const char *szKey : SWITCH_KEYS)
        m_mapValue[szKey] = tool.GetString(SECTION, szKey, "");
    tool.Close();
}

// A key written with nothing after the equals sign counts as not given.
bool CQueryCheck::Given(const std::string &strKey) const { return !_Value(strKey).empty(); }

const std::string &CQueryCheck::_Value(const std::string &strKey) const
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::string s_strNone;
    const auto it = m_mapValue.find(strKey);
    return it == m_mapValue.end() ? s_strNone : it->second;
}

// The parts join into one sentence, e.g. min_mass = abc in task.pquery is not a whole number;
// write whole daltons, e.g. 1000.
void CQueryCheck::_Refuse(const std::string &strKey, const std::string &strWhat) const
{
    throw CQueryError(strKey + " = " + _Value(strKey) + " in " + m_strPQueryName + " " + strWhat);
}

void CQueryCheck::_Number(const char *szKey, const char *szWhat, uint32_t &tValue) const
{
    const std::string &str = _Value(szKey);
    if (str.empty())
        return; // the default CPQuery gave
    // Digits alone are accepted, which turns away -1, +5, 1.5 and 0x10 before any conversion.
    if (str.find_first_not_of("0123456789") != std::string::npos)
        _Refuse(szKey, std::string("is not a whole number; write ") + szWhat);
    // More digits than any u32 has cannot be a value either.
    const unsigned long long ull = str.size() > 10 ? UINT64_MAX : std::stoull(str);
    // Ten digits can still be too many: 4294967295 passes and 4294967296 does not. The length test
    // before it keeps stoull from throwing on a very long value.
    if (ull > UINT32_MAX)
        _Refuse(szKey, std::string("is too large; write ") + szWhat);
    tValue = static_cast<uint32_t>(ull);
}

void CQueryCheck::Apply(_PQUERY &stQuery) const
{
    // Both required keys are tested before any field of stQuery is touched.
    if (!Given("path"))
        throw CQueryError("path is missing in " + m_strPQueryName + "; give the folder of the index, e.g. path = ./");
    if (!Given("meta_name"))
        throw CQueryError("meta_name is missing in " + m_strPQueryName +
                          "; name the index's meta file, e.g. meta_name = DB.Trypsin.mono.meta");
    // A path without a final "/" still names the folder.
    stQuery.strPath = ProteinIndex::NormaliseWorkDir(_Value("path"));
    struct stat st;
    // stat follows links, so a link to a folder is accepted. The test uses the normalised path,
    // while a refusal quotes the path as written.
    if (stat(stQuery.strPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        _Refuse("path", "is not a folder; give the folder that holds the index");
    stQuery.strMetaName = _Value("meta_name");

    const std::string &strResult = _Value("result_file");
    // back() needs a non-empty string, so emptiness is tested first. Only the final slash is
    // judged here, not what exists on disk.
    if (!strResult.empty() && strResult.back() == '/')
        _Refuse("result_file", "names a folder; name the file to write, e.g. result_file = pquery.txt");
    // This replaces whatever name stQuery held before, even when the file gives none.
    stQuery.strResult = strResult.empty() ? "pquery.txt" : strResult;

    const char *const szDaltons = "whole daltons, e.g. 1000";
    _Number("min_mass", szDaltons, stQuery.tMinMass);
    _Number("max_mass", szDaltons, stQuery.tMaxMass);
    for (const char *szKey : {"min_len", "max_len", "max_miss_cleave_sites"}) {
        uint32_t t = 0;
        _Number(szKey, "a whole number from 0 up", t); // not used by a run, but a typo should not pass
    }
    // Same order as SWITCH_KEYS: entry i here receives the value of key i there.
    uint32_t *const aptSwitch[] = {&stQuery.tPepMap,  &stQuery.tProMap,
                                   &stQuery.tShowMass, &stQuery.tShowSQ,
                                   &stQuery.tShowLen,  &stQuery.tShowMissCleaveSites,
                                   &stQuery.tShowPep2Pro, &stQuery.tShowSQEX};
    for (size_t i = 0; i < std::size(SWITCH_KEYS); ++i)
        _Number(SWITCH_KEYS[i], "1 to switch it on or 0 to switch it off", *aptSwitch[i]);

    // Compared after both are set, so a default counts as well: with CPQuery's maximum of 10000,
    // min_mass = 12000 alone is refused. Equal bounds pass.
    if (stQuery.tMinMass > stQuery.tMaxMass)
        throw CQueryError("min_mass = " + std::to_string(stQuery.tMinMass) + " is above max_mass = " +
                          std::to_string(stQuery.tMaxMass) + " in " + m_strPQueryName +
                          "; give the lower bound as min_mass");
}
