/*
 * Keeps an index's build settings as an ordered list of key and value strings, turns them into
 * text and back, and reports what differs between two indexes. Set holds each key once, so the
 * rest can treat the list as a small map that remembers insertion order. Missing and empty values
 * look alike to callers, since Get returns an empty string for both. The residue masses and the
 * database file name are checked for form before they are handed out as usable values.
 */
#include <peptideindex/format/IndexSettings.h>

#include <peptideindex/common/MassUnit.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace PeptideIndex {

namespace {

std::string Trim(const std::string &str)
{
    const size_t tStart = str.find_first_not_of(" \t\r");
    if (tStart == std::string::npos)
        return "";
    // For " KR\r" the start is 1 and the last kept character is at 2, so 2 + 1 - 1 = 2 characters
    // remain.
    return str.substr(tStart, str.find_last_not_of(" \t\r") + 1 - tStart);
}

// Settings that say where the index's inputs lie, not what it holds.
bool IsLocation(const std::string &strKey)
{
    return strKey == CIndexSettings::DATABASE_FILE || strKey == CIndexSettings::AA_TABLE;
}

// "C:103.00919 -> C:160.03065" for the residues whose masses differ.
std::string MassChanges(const std::string &strOld, const std::string &strNew)
{
    std::istringstream inOld(strOld), inNew(strNew);
    std::string strA, strB, str;
    // Pairs the items by position and stops with the shorter list, so both must name the residues
    // in the same order.
    while (inOld >> strA && inNew >> strB)
        if (strA != strB)
            str += (str.empty() ? "" : ", ") + strA + " -> " + strB;
    // No pair differed, for instance because one list only has extra items at its end: both are
    // then shown whole instead of an empty change.
    return str.empty() ? strOld + " -> " + strNew : str;
}

} // namespace

void CIndexSettings::Set(const std::string &strKey, const std::string &strValue)
{
    for (Item &item : m_vItems)
        if (item.first == strKey) {
            item.second = strValue;
            return;
        }
    m_vItems.emplace_back(strKey, strValue);
}

std::string CIndexSettings::Get(const std::string &strKey) const
{
    for (const Item &item : m_vItems)
        if (item.first == strKey)
            return item.second;
    return "";
}

std::string CIndexSettings::Text() const
{
    std::string str;
    for (const Item &item : m_vItems)
        str += item.first + " = " + item.second + "\n";
    return str;
}

CIndexSettings CIndexSettings::Parse(const std::string &strText)
{
    CIndexSettings settings;
    std::istringstream in(strText);
    std::string strLine;
    while (std::getline(in, strLine)) {
        // Only the first '=' splits, so a value may hold more of them: "a = b=c" gives key "a" and
        // value "b=c". When a key repeats, Set keeps its first place and its last value.
        const size_t tEq = strLine.find('=');
        if (tEq == std::string::npos)
            continue;
        const std::string strKey = Trim(strLine.substr(0, tEq));
        if (!strKey.empty())
            settings.Set(strKey, Trim(strLine.substr(tEq + 1)));
    }
    return settings;
}

std::vector<std::string> CIndexSettings::Differences(const CIndexSettings &other) const
{
    std::vector<std::string> vstr;
    auto fnCompare = [&](const std::string &strKey) {
        if (IsLocation(strKey))
            return;
        const std::string strOld = Get(strKey), strNew = other.Get(strKey);
        if (strOld == strNew)
            return;
        if (strKey == AA_MASSES && !strOld.empty() && !strNew.empty())
            vstr.push_back(strKey + ": " + MassChanges(strOld, strNew));
        else
            vstr.push_back(strKey + ": " + (strOld.empty() ? "(none)" : strOld) + " -> " +
                           (strNew.empty() ? "(none)" : strNew));
    };
    for (const Item &item : m_vItems)
        fnCompare(item.first);
    // The first loop has already compared every key held here, so only keys that other alone has
    // are left; without the test, shared keys would be listed twice.
    for (const Item &item : other.m_vItems)
        if (std::none_of(m_vItems.begin(), m_vItems.end(), [&](const Item &mine) { return mine.first == item.first; }))
            fnCompare(item.first);
    return vstr;
}

bool CIndexSettings::ResidueMassUnits(std::vector<uint32_t> &vt) const
{
    std::vector<uint32_t> vtUnits(256, 0);
    std::istringstream in(Get(AA_MASSES));
    std::string strItem;
    int nRead = 0;
    while (in >> strItem) {
        char *pEnd = nullptr;
        const double lf = strItem.size() > 2 && strItem[1] == ':' ? std::strtod(strItem.c_str() + 2, &pEnd) : -1;
        // pEnd is still null when the item lacks the letter-and-colon shape, and points at
        // leftover text when the number is malformed; both reject the list. Writing the range test
        // negated also turns away NaN.
        if (!pEnd || *pEnd || !(lf >= 0 && lf < 1e4) || strItem[0] < 'A' || strItem[0] > 'Z')
            return false;
        vtUnits[static_cast<unsigned char>(strItem[0])] = static_cast<uint32_t>(std::lround(lf * proteomics_sdk::MASS_MULTIPLIER));
        ++nRead;
    }
    if (nRead != 26)
        return false;
    vt.swap(vtUnits);
    return true;
}

std::string CIndexSettings::DatabaseFile() const
{
    const std::string strFile = Get(DATABASE_FILE);
    if (strFile.empty() || strFile == "." || strFile == ".." || strFile.find('/') != std::string::npos ||
        strFile.find('\\') != std::string::npos)
        return "";
    return strFile;
}

} // namespace PeptideIndex
