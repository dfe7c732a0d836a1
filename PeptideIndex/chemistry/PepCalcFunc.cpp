#include "PepCalcFunc.h"

#include "ErrInfo.h"
#include "OptionTool.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <vector>

using proteomics_sdk::CAA;
using proteomics_sdk::CErrInfo;
using proteomics_sdk::CMapAAMass;
using proteomics_sdk::COptionTool;
using proteomics_sdk::GuardErr;

namespace PeptideIndex {

namespace {

// A token that reads as a number to its end.
bool IsCleanNumber(const std::string &str)
{
    char *pEnd = nullptr;
    std::strtod(str.c_str(), &pEnd);
    return !str.empty() && pEnd && *pEnd == '\0';
}

// Names the mass fields of an entry that are missing or not clean numbers.
std::string MassProblem(const std::string &strValue)
{
    std::istringstream in(strValue);
    std::string strShort, strName, strMono, strAvrg;
    in >> strShort >> strName >> strMono >> strAvrg;
    std::string strProblem;
    for (const auto &field : {std::make_pair("monoisotopic", &strMono), std::make_pair("average", &strAvrg)}) {
        if (field.second->empty())
            strProblem += std::string(strProblem.empty() ? "" : "; ") + "no " + field.first + " mass";
        else if (!IsCleanNumber(*field.second))
            strProblem += std::string(strProblem.empty() ? "" : "; ") + field.first + " mass \"" + *field.second +
                          "\" is not a number";
    }
    return strProblem;
}

// Reads one aa.ini entry value: short name, name, mono, average, extra. The
// first missing or malformed token leaves it and all later fields at the
// default record's values.
void ParseAAEntry(const std::string &strValue, CAA &aa)
{
    std::istringstream in(strValue);
    std::string strShort, strName;
    if (!(in >> strShort))
        return;
    aa.m_strShortName = strShort;
    if (!(in >> strName))
        return;
    aa.m_strName = strName;
    double lf;
    if (!(in >> lf))
        return;
    aa.m_lfMonoMass = lf;
    if (!(in >> lf))
        return;
    aa.m_lfAvrgMass = lf;
    if (!(in >> lf))
        return;
    aa.m_lfExtra = lf;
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

// Loads aa.ini into a copy of the built-in table. Visits the "nameN" keys
// that exist, in ascending N up to "total", which gives the same table as
// asking for every N in turn but in time proportional to the file.
CMapAAMass LoadAATable(const std::string &strPath, CAATableReport &report)
{
    report = CAATableReport();
    CMapAAMass table;
    COptionTool tool(strPath.c_str(), "aa");
    COptionTool::CSection section = tool.ReadSection(tool.m_strApp);
    if (!section.bFound)
        return table;
    char szTotal[81920];
    std::string strTotal;
    if (section.Find("total", strTotal))
        COptionTool::CopyValue(strTotal, szTotal, sizeof szTotal);
    else
        szTotal[0] = '\0';
    long long llTotal = std::strtoll(szTotal, nullptr, 10);
    if (llTotal > INT_MAX)
        llTotal = INT_MAX;
    if (llTotal <= 0)
        return table;

    std::vector<std::pair<long long, std::string>> vNames;
    for (const auto &kv : section.mapFirstLine) {
        long long n = NameIndex(kv.first);
        if (n >= 1 && n <= llTotal)
            vNames.emplace_back(n, kv.first);
    }
    std::sort(vNames.begin(), vNames.end());

    for (const auto &name : vNames) {
        char szEntry[259] = {0};
        std::string strValue;
        section.Find(name.second, strValue);
        COptionTool::CopyValue(strValue, szEntry, sizeof szEntry);
        if (std::string(szEntry) == "Null")
            continue;
        std::string strEntryKey = szEntry;
        char szRecord[259] = {0};
        if (!section.Find(strEntryKey, strValue))
            strValue = "Null";
        COptionTool::CopyValue(strValue, szRecord, sizeof szRecord);
        if (std::string(szRecord) == "Null")
            continue;
        CAA aa;
        aa.m_cAA = strEntryKey.empty() ? '\0' : strEntryKey[0];
        ParseAAEntry(szRecord, aa);
        aa.UpdateIntMass();
        table.m_mapAAMass[aa.m_cAA] = aa;
        ++report.tEntries;
        const std::string strProblem = MassProblem(szRecord);
        if (!strProblem.empty()) {
            std::ostringstream out;
            out << "entry " << strEntryKey << ": " << strProblem << "; it now weighs " << aa.m_lfMonoMass
                << " (monoisotopic), " << aa.m_lfAvrgMass << " (average)";
            report.vstrProblems.push_back(out.str());
        }
    }
    return table;
}

const char *const kClass = "CPepCalcFunc";

} // namespace

CPepCalcFunc::CPepCalcFunc() { _UpdateFlatTables(); }

CPepCalcFunc::CPepCalcFunc(std::string strAAPath) : m_strAAPath(std::move(strAAPath))
{
    _UpdateFlatTables();
    SetMapAA();
}

void CPepCalcFunc::SetMapAA()
{
    m_mapAA = LoadAATable(m_strAAPath, m_report);
    _UpdateFlatTables();
}

void CPepCalcFunc::_UpdateFlatTables()
{
    for (int i = 0; i < 26; ++i) {
        const CAA &aa = m_mapAA.m_mapAAMass.at(static_cast<char>('A' + i));
        m_lfMono[i] = aa.m_lfMonoMass;
        m_lfAvrg[i] = aa.m_lfAvrgMass;
        m_tMono[i] = aa.m_tMonoMass;
        m_tAvrg[i] = aa.m_tAvrgMass;
    }
}

void CPepCalcFunc::FillByteMassTable(double *plfTable256, bool bMono) const
{
    for (int c = 0; c < 256; ++c)
        plfTable256[c] = GetfAAMass(static_cast<char>(c), bMono);
}

void CPepCalcFunc::SumSQResiduesMass(double &lfMass, const std::string &strSQ, bool bMono) const
{
    lfMass = 0.0;
    if (strSQ.empty())
        proteomics_sdk::ThrowErr(CErrInfo(kClass, "SumSQResiduesMass", "Strings should not be null!"));
    for (char c : strSQ)
        lfMass += GetfAAMass(c, bMono);
}

void CPepCalcFunc::SumSQResiduesMass(uint32_t &tMass, const std::string &strSQ, bool bMono) const
{
    tMass = 0;
    if (strSQ.empty())
        proteomics_sdk::ThrowErr(CErrInfo(kClass, "SumSQResiduesMass", "Strings should not be null!"));
    for (char c : strSQ)
        tMass += GettAAMass(c, bMono);
}

void CPepCalcFunc::CalcPepMHMass(double &lfMass, const std::string &strSQ, bool bMono) const
{
    GuardErr(
        kClass, "CalcPepMHMass", "return double.", "Caught an unkown exception,return double.",
        [&](CErrInfo &e) { e.Append("strSQ = " + strSQ); }, [&] { SumSQResiduesMass(lfMass, strSQ, bMono); });
}

void CPepCalcFunc::CalcPepMHMass(uint32_t &tMass, const std::string &strSQ, bool bMono) const
{
    GuardErr(
        kClass, "CalcPepMHMass", "return size_t.", "Caught an unkown exception,return size_t.",
        [&](CErrInfo &e) { e.Append("strSQ = " + strSQ); }, [&] { SumSQResiduesMass(tMass, strSQ, bMono); });
}

} // namespace PeptideIndex
