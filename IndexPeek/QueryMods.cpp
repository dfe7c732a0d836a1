/*
 * Builds the set of modifications a query asks for, with its limits, straight from the query file.
 * The two lists are added first, because a limit is refused when Active() finds no modification
 * set. Failures in a list are rethrown as CQueryError, so the user sees the key, its value and the
 * file.
 */
#include <peptideindex/IndexPeek/QueryMods.h>

#include <peptideindex/IndexPeek/ACEConfigTool.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/IndexPeek/QueryError.h>

#include <utility>

namespace {
const char *const SECTION = "query";
} // namespace

CQueryMods::CQueryMods(const std::string &strPQueryName)
{
    CACEConfigTool tool;
    tool.Open(strPQueryName);
    // With an empty default, a missing section, a missing key and an empty value all mean that the
    // setting is not used.
    const std::string strVar = tool.GetString(SECTION, "var_mod", "");
    const std::string strFixed = tool.GetString(SECTION, "fixed_mod", "");
    const std::string strMax = tool.GetString(SECTION, "max_mods", "");
    const std::string strIsoforms = tool.GetString(SECTION, "max_isoforms", "");
    tool.Close();
    auto fnRefuse = [&](const char *szKey, const std::string &strValue, const std::string &strWhat) {
        throw CQueryError(std::string(szKey) + " = " + strValue + " in " + strPQueryName + " " + strWhat);
    };
    // An empty value is fine, but one made only of commas and blanks, such as a lone comma, is
    // refused.
    for (const auto &key : {std::make_pair("var_mod", &strVar), std::make_pair("fixed_mod", &strFixed)})
        if (!key.second->empty() && key.second->find_first_not_of(", \t") == std::string::npos)
            fnRefuse(key.first, *key.second, "names no modification; write e.g. var_mod = Oxidation@M, Phospho@STY");
    // Each list has its own try block, so that the message names the key the bad entry came from.
    try {
        m_set.AddList(strVar, ModSearch::EModKind::Variable);
    } catch (const proteomics_sdk::CUsageError &e) {
        fnRefuse("var_mod", strVar, std::string("has a ") + e.what());
    }
    try {
        m_set.AddList(strFixed, ModSearch::EModKind::Fixed);
    } catch (const proteomics_sdk::CUsageError &e) {
        fnRefuse("fixed_mod", strFixed, std::string("has a ") + e.what());
    }
    // Seven digits are enough for the largest limit, 1000000, and keep stoul within range; the
    // digit test runs before it, so it cannot meet other text. For max_mods, 10 passes and 11 is
    // refused.
    auto fnWhole = [&](const char *szKey, const std::string &strValue, unsigned long ulMax) {
        if (strValue.empty() || strValue.size() > 7 || strValue.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(strValue) > ulMax)
            fnRefuse(szKey, strValue, "is not a whole number from 0 to " + std::to_string(ulMax));
        // Reached only with a valid number, so a malformed limit is reported as such first.
        if (!Active())
            fnRefuse(szKey, strValue, "limits modifications, but the query sets none; add var_mod = ... "
                                      "(e.g. var_mod = Oxidation@M) or remove " + std::string(szKey));
        return static_cast<uint32_t>(std::stoul(strValue));
    };
    // Without the key, m_set keeps the limit it already has.
    if (!strMax.empty())
        m_set.SetMaxMods(static_cast<int>(fnWhole("max_mods", strMax, 10)));
    if (!strIsoforms.empty())
        m_tIsoforms = fnWhole("max_isoforms", strIsoforms, 1000000);
}
