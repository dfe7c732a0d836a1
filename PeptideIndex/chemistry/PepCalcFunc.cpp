/*
 * Weighs residue strings by adding up one mass per letter, as doubles or as scaled integers. A
 * load replaces the letter map and then copies its 'A' to 'Z' entries into flat arrays, which the
 * lookups and sums read instead of the map. The Calc methods wrap the sums so that a failure also
 * reports the sequence.
 */
#include <peptideindex/chemistry/PepCalcFunc.h>

#include <peptideindex/chemistry/AATableLoader.h>
#include <peptideindex/common/ErrInfo.h>

#include <vector>

using proteomics_sdk::CAA;
using proteomics_sdk::CErrInfo;
using proteomics_sdk::GuardErr;

namespace PeptideIndex {

namespace {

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
    // The load returns a whole new table, so when it throws, the old map and flat arrays both stay
    // in use.
    m_mapAA = LoadAATable(m_strAAPath, m_report);
    _UpdateFlatTables();
}

void CPepCalcFunc::_UpdateFlatTables()
{
    // at() throws for an absent key, so the map must hold every letter from 'A' to 'Z'. Other
    // keys, such as 'c', stay in the map and weigh 0.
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
    // Cleared before the check, so a caller that catches the failure finds 0 here.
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
