/*
 * Keeps the modifications of a search in a list and answers questions about them by position. Add
 * and AddList append in call order, and that position is the index DeltaUnits and MaxOf take, so
 * it must be below Mods().size(). MaxOf and Describe read the per-peptide limit when called, so
 * SetMaxMods may come before or after the additions.
 */
#include <peptideindex/modsearch/ModSet.h>

#include <peptideindex/common/Failures.h>
#include <peptideindex/common/MassUnit.h>

#include <algorithm>
#include <cmath>

namespace ModSearch {

void CModSet::Add(const std::string &strText, EModKind eKind)
{
    m_vMod.push_back(CModification::Parse(strText, eKind));
}

void CModSet::AddList(const std::string &strTexts, EModKind eKind)
{
    std::string strOne;
    // Runs one step past the end, where a made-up comma flushes the last text; blanks in a row
    // leave strOne empty and add nothing.
    for (size_t i = 0; i <= strTexts.size(); ++i) {
        const char c = i < strTexts.size() ? strTexts[i] : ',';
        if (c == ',' || c == ' ' || c == '\t') {
            if (!strOne.empty())
                Add(strOne, eKind);
            strOne.clear();
        } else {
            strOne += c;
        }
    }
}

void CModSet::SetMaxMods(int nMax)
{
    if (nMax < 0 || nMax > 10)
        throw proteomics_sdk::CUsageError("the number of variable modifications per peptide must be from 0 to 10, not " +
                                          std::to_string(nMax));
    m_nMaxMods = nMax;
}

bool CModSet::HasProteinTerminal() const
{
    return std::any_of(m_vMod.begin(), m_vMod.end(), [](const CModification &m) { return m.IsProteinTerminal(); });
}

int64_t CModSet::DeltaUnits(size_t i, bool bMono) const
{
    return std::llround(m_vMod[i].Delta(bMono) * proteomics_sdk::MASS_MULTIPLIER);
}

// The tightest limit wins: "Phospho@STY:2" gives 2 under a set limit of 3 but 1 under 1. A
// variable terminal one starts from 1, and a set limit of 0 brings it to 0.
int CModSet::MaxOf(size_t i) const
{
    const CModification &m = m_vMod[i];
    if (m.m_eKind == EModKind::Fixed)
        return 1;
    int n = m.IsTerminal() ? 1 : m_nMaxMods;
    if (m.m_nMax >= 0)
        n = std::min(n, m.m_nMax);
    return std::min(n, m_nMaxMods);
}

std::string CModSet::Describe() const
{
    std::string strVar, strFixed;
    for (const CModification &m : m_vMod)
        (m.m_eKind == EModKind::Fixed ? strFixed : strVar) +=
            (m.m_eKind == EModKind::Fixed ? (strFixed.empty() ? "" : ", ") : (strVar.empty() ? "" : ", ")) +
            m.m_strText;
    std::string str;
    if (!strVar.empty())
        str += "variable " + strVar + "; ";
    if (!strFixed.empty())
        str += "fixed " + strFixed + "; ";
    return str + "at most " + std::to_string(m_nMaxMods) + " variable per peptide";
}

} // namespace ModSearch
