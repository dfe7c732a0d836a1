#include <peptideindex/chemistry/AATableLoader.h>

#include <peptideindex/common/OptionTool.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

using proteomics_sdk::CAA;
using proteomics_sdk::CMapAAMass;
using proteomics_sdk::COptionTool;

namespace PeptideIndex {

namespace {

// A token that reads as a finite number to its end ("inf" and "1e999" do not:
// stream extraction refuses them).
bool IsCleanNumber(const std::string &str)
{
    char *pEnd = nullptr;
    const double lf = std::strtod(str.c_str(), &pEnd);
    return !str.empty() && pEnd && *pEnd == '\0' && std::isfinite(lf);
}

std::vector<std::string> Tokens(const std::string &strValue)
{
    std::istringstream in(strValue);
    std::vector<std::string> v;
    for (std::string str; in >> str;)
        v.push_back(str);
    return v;
}

// Names the mass fields of an entry that are missing or not clean numbers.
std::string MassProblem(const std::vector<std::string> &vTokens)
{
    std::string strProblem;
    const char *const szField[] = {"monoisotopic", "average"};
    for (size_t k = 0; k < 2; ++k) {
        const std::string strSep = strProblem.empty() ? "" : "; ";
        if (vTokens.size() <= 2 + k)
            strProblem += strSep + "no " + szField[k] + " mass";
        else if (!IsCleanNumber(vTokens[2 + k]))
            strProblem += strSep + szField[k] + " mass \"" + vTokens[2 + k] + "\" is not a number";
    }
    return strProblem;
}

// Reads one aa.ini entry value: short name, name, mono, average, extra. The
// first missing or malformed token leaves it and all later fields at the
// default record's values. Returns the number of fields read.
int ParseAAEntry(const std::string &strValue, CAA &aa)
{
    std::istringstream in(strValue);
    std::string strShort, strName;
    if (!(in >> strShort))
        return 0;
    aa.m_strShortName = strShort;
    if (!(in >> strName))
        return 1;
    aa.m_strName = strName;
    double lf;
    if (!(in >> lf))
        return 2;
    aa.m_lfMonoMass = lf;
    if (!(in >> lf))
        return 3;
    aa.m_lfAvrgMass = lf;
    if (!(in >> lf))
        return 4;
    aa.m_lfExtra = lf;
    return 5;
}

// Decimal "name" index without leading zeros, or 0 when the key is not "nameN".
long long NameIndex(const std::string &strKey)
{
    if (strKey.size() < 5 || strKey.compare(0, 4, "name") != 0 || strKey[4] < '1' || strKey[4] > '9' ||
        strKey.size() > 4 + 10)
        return 0;
    long long n = 0;
    for (size_t i = 4; i < strKey.size(); ++i) {
        if (strKey[i] < '0' || strKey[i] > '9')
            return 0;
        n = n * 10 + (strKey[i] - '0');
    }
    return n;
}

std::string WithoutLineEnd(const std::string &strLine)
{
    size_t tEnd = strLine.size();
    while (tEnd > 0 && (strLine[tEnd - 1] == '\n' || strLine[tEnd - 1] == '\r'))
        --tEnd;
    return strLine.substr(0, tEnd);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Letter(char c)
{
    return c > ' ' && c < 127 ? std::string("'") + c + "'" : "byte " + std::to_string(static_cast<unsigned char>(c));
}

// "line N (TEXT)", the text cut short when long.
std::string LineName(size_t tLineNo, const std::string &strLine)
{
    std::string strText = WithoutLineEnd(strLine);
    if (strText.size() > 72)
        strText = strText.substr(0, 69) + "...";
    return "line " + std::to_string(tLineNo) + " (" + strText + ")";
}

// Why a line of the section that the load did not use was not used; empty for
// lines that hold nothing (blank lines, comments, section headers).
std::string WhyUnused(const COptionTool::CSection &section, size_t i, const std::string &strTotal, bool bHasTotal,
                      long long llTotal)
{
    const std::string strLine = WithoutLineEnd(section.vLines[i]);
    const size_t tFirst = strLine.find_first_not_of(" \t");
    if (tFirst == std::string::npos || strLine[tFirst] == ';' || strLine[tFirst] == '#' || strLine[0] == '[')
        return "";
    const size_t tEq = strLine.find('=');
    if (tEq == std::string::npos)
        return "it is no key=value line";
    const std::string strKey = strLine.substr(0, tEq);
    const size_t tKeyBegin = strKey.find_first_not_of(" \t");
    if (tKeyBegin != 0 || IsBlank(strKey.back())) {
        if (tKeyBegin == std::string::npos)
            return "it has no key before \"=\"";
        const size_t tKeyEnd = strKey.find_last_not_of(" \t") + 1;
        const size_t tValue = std::min(strLine.find_first_not_of(" \t", tEq + 1), strLine.size());
        return "a key is read only when \"=\" follows it directly, without blanks: write " +
               strKey.substr(tKeyBegin, tKeyEnd - tKeyBegin) + "=" + strLine.substr(tValue);
    }
    const size_t tFirstLine = section.FindLine(strKey);
    if (tFirstLine != i)
        return strKey + " is set already on line " + std::to_string(section.vtLineNo[tFirstLine]) +
               ", and only the first line of a key is read";
    if (strKey == "total")
        return "";
    if (strKey.compare(0, 4, "name") == 0 && strKey.size() > 4 &&
        strKey.find_first_not_of("0123456789", 4) == std::string::npos) {
        const long long n = NameIndex(strKey);
        if (n == 0)
            return "nameN keys count from name1, without leading zeros";
        if (!bHasTotal)
            return "there is no total line: add total=" + std::to_string(n) + " (or more)";
        if (n > llTotal)
            return strKey + " is beyond total=" + strTotal + ": raise total to " + std::to_string(n);
        return "its entry is \"Null\", which names no entry";
    }
    return "no nameN key (up to total) names the entry " + strKey;
}

} // namespace

// Visits the "nameN" keys that exist, in ascending N up to "total", which
// gives the same table as asking for every N in turn but in time proportional
// to the file. Then tells what it did not use, and which masses no residue has.
CMapAAMass LoadAATable(const std::string &strPath, CAATableReport &report)
{
    report = CAATableReport();
    CMapAAMass table;
    COptionTool tool(strPath.c_str(), "aa");
    COptionTool::CSection section = tool.ReadSection(tool.m_strApp);
    // Without the header nothing is read, and the caller says so once.
    if (!section.bFound)
        return table;
    for (const auto &line : section.vBefore) {
        const std::string strLine = WithoutLineEnd(line.second);
        const size_t tFirst = strLine.find_first_not_of(" \t");
        if (tFirst != std::string::npos && strLine[tFirst] != ';' && strLine[tFirst] != '#' &&
            strLine.find('=') != std::string::npos)
            report.vstrUnused.push_back(LineName(line.first, line.second) + " is not read: it comes before the [" +
                                        tool.m_strApp + "] header");
    }
    char szTotal[81920];
    std::string strTotal;
    const bool bHasTotal = section.Find("total", strTotal);
    if (bHasTotal)
        COptionTool::CopyValue(strTotal, szTotal, sizeof szTotal);
    else
        szTotal[0] = '\0';
    long long llTotal = std::strtoll(szTotal, nullptr, 10);
    if (llTotal > INT_MAX)
        llTotal = INT_MAX;
    report.llTotal = llTotal > 0 ? llTotal : 0;

    std::vector<std::pair<long long, std::string>> vNames;
    for (const auto &kv : section.mapFirstLine) {
        long long n = NameIndex(kv.first);
        if (n >= 1 && n <= llTotal)
            vNames.emplace_back(n, kv.first);
    }
    std::sort(vNames.begin(), vNames.end());

    std::vector<bool> vbUsed(section.vLines.size(), false);
    std::vector<std::string> vstrWhy(section.vLines.size());
    // Letter -> line and value of its entry (a later entry replaces an earlier one).
    std::map<char, std::pair<size_t, std::string>> mapWinner;
    for (const auto &name : vNames) {
        const size_t tNameLine = section.FindLine(name.second);
        char szEntry[259] = {0};
        std::string strValue;
        section.Find(name.second, strValue);
        COptionTool::CopyValue(strValue, szEntry, sizeof szEntry);
        if (std::string(szEntry) == "Null")
            continue;
        std::string strEntryKey = szEntry;
        const size_t tEntryLine = section.FindLine(strEntryKey);
        char szRecord[259] = {0};
        if (tEntryLine == section.vLines.size())
            strValue = "Null";
        else
            section.Find(strEntryKey, strValue);
        COptionTool::CopyValue(strValue, szRecord, sizeof szRecord);
        if (std::string(szRecord) == "Null") {
            vstrWhy[tNameLine] = tEntryLine == section.vLines.size()
                                     ? "no line " + strEntryKey + "=... follows the [aa] header"
                                     : "its entry " + strEntryKey + " is \"Null\"";
            continue;
        }
        vbUsed[tNameLine] = true;
        CAA aa;
        aa.m_cAA = strEntryKey.empty() ? '\0' : strEntryKey[0];
        ParseAAEntry(szRecord, aa);
        aa.UpdateIntMass();
        table.m_mapAAMass[aa.m_cAA] = aa;
        ++report.tEntries;
        auto itWinner = mapWinner.find(aa.m_cAA);
        if (itWinner != mapWinner.end() && itWinner->second.first != tEntryLine)
            vstrWhy[itWinner->second.first] = "a later entry for " + Letter(aa.m_cAA) + " (line " +
                                              std::to_string(section.vtLineNo[tEntryLine]) + ") replaces it";
        mapWinner[aa.m_cAA] = {tEntryLine, szRecord};
        const std::vector<std::string> vTokens = Tokens(szRecord);
        const std::string strProblem = MassProblem(vTokens);
        if (!strProblem.empty()) {
            std::ostringstream out;
            out << "entry " << strEntryKey << ": " << strProblem << "; it now weighs " << aa.m_lfMonoMass
                << " (monoisotopic), " << aa.m_lfAvrgMass << " (average)";
            report.vstrProblems.push_back(out.str());
        }
    }

    for (const auto &winner : mapWinner) {
        const char c = winner.first;
        const size_t tLine = winner.second.first;
        const std::string strLine = WithoutLineEnd(section.vLines[tLine]);
        vbUsed[tLine] = c >= 'A' && c <= 'Z';
        vstrWhy[tLine] = vbUsed[tLine] ? "" : "its letter " + Letter(c) + " is never weighed (only A to Z are)";
        if (!vbUsed[tLine])
            continue;
        report.mapEntryLine[c] = {section.vtLineNo[tLine], strLine};
        // Only masses the file gave are judged: a field left at its default is Alanine's.
        const std::vector<std::string> vTokens = Tokens(winner.second.second);
        CAA aa;
        const int nRead = ParseAAEntry(winner.second.second, aa);
        const double lfMass[] = {aa.m_lfMonoMass, aa.m_lfAvrgMass};
        const char *const szField[] = {"monoisotopic", "average"};
        for (int k = 0; k < 2 && k + 2 < nRead; ++k)
            if (!(lfMass[k] >= 0.0 && lfMass[k] <= MAX_RESIDUE_MASS)) {
                std::ostringstream out;
                // "12-3" is one token but two numbers to the entry's reader.
                out << LineName(section.vtLineNo[tLine], strLine) << ": " << szField[k] << " mass "
                    << (2 + size_t(k) < vTokens.size() ? vTokens[2 + k] : std::to_string(lfMass[k]))
                    << " is no residue mass (0 to " << MAX_RESIDUE_MASS << " Da)";
                report.vstrRefused.push_back(out.str());
            }
    }

    for (size_t i = 0; i < section.vLines.size(); ++i) {
        if (vbUsed[i])
            continue;
        std::string strWhy = vstrWhy[i];
        if (strWhy.empty())
            strWhy = WhyUnused(section, i, szTotal, bHasTotal, llTotal);
        if (!strWhy.empty())
            report.vstrUnused.push_back(LineName(section.vtLineNo[i], section.vLines[i]) + " is not read: " + strWhy);
    }
    return table;
}

} // namespace PeptideIndex
