/*
 * Lists the ways to put a given number of each modification on one peptide. Place() settles the
 * termini first, fixed modifications before variable ones, and gives up as soon as a count cannot
 * be met. What remains are residue modifications, which _Choose() places by backtracking, handing
 * each complete placement to the callback. Both work on member state that is reset for each
 * peptide, so a callback must not call Place() on the same object.
 */
#include <peptideindex/modsearch/ModPlacer.h>

#include <algorithm>

namespace ModSearch {

namespace {
constexpr uint16_t NO_SITE = 0xFFFF;
}

// Needs a non-empty peptide because it reads the first or last residue; Place() returns early on
// an empty one.
uint16_t CModPlacer::_TerminalSite(size_t i, const std::string &strSQ, bool bProtN, bool bProtC) const
{
    const CModification &m = m_set.Mods()[i];
    const bool bN = m.IsNTerminal();
    const uint16_t tSite = bN ? 0 : static_cast<uint16_t>(strSQ.size() + 1);
    if (m_vbUsed[tSite] || !m.AllowsResidue(bN ? strSQ.front() : strSQ.back()))
        return NO_SITE;
    if ((m.m_eSite == EModSite::ProteinN && !bProtN) || (m.m_eSite == EModSite::ProteinC && !bProtC))
        return NO_SITE;
    return tSite;
}

void CModPlacer::Place(const std::string &strSQ, bool bProtN, bool bProtC, const std::vector<uint8_t> &vCount,
                       const std::function<void(const std::vector<CPlacedMod> &)> &fnEmit)
{
    if (strSQ.empty())
        return;
    const std::vector<CModification> &vMod = m_set.Mods();
    m_pSQ = &strSQ;
    m_pEmit = &fnEmit;
    // One flag per residue and two for the termini: five residues need sites 0 to 6.
    m_vbUsed.assign(strSQ.size() + 2, false);
    m_vPlaced.clear();
    m_vResidueKinds.clear();
    // Fixed ones first, in the order given: the first takes a terminus.
    for (size_t i = 0; i < vMod.size(); ++i) {
        if (vMod[i].m_eKind != EModKind::Fixed)
            continue;
        const uint16_t tSite = _TerminalSite(i, strSQ, bProtN, bProtC);
        // A fixed modification must be counted once where it fits and not at all elsewhere, so
        // combinations that disagree with this peptide yield nothing.
        if ((tSite != NO_SITE ? 1 : 0) != vCount[i])
            return;
        if (tSite != NO_SITE) {
            m_vbUsed[tSite] = true;
            m_vPlaced.push_back({tSite, static_cast<uint16_t>(i)});
        }
    }
    for (size_t i = 0; i < vMod.size(); ++i) {
        if (vMod[i].m_eKind == EModKind::Fixed || vCount[i] == 0)
            continue;
        if (vMod[i].IsTerminal()) {
            const uint16_t tSite = _TerminalSite(i, strSQ, bProtN, bProtC);
            if (tSite == NO_SITE)
                return;
            m_vbUsed[tSite] = true;
            m_vPlaced.push_back({tSite, static_cast<uint16_t>(i)});
            continue;
        }
        // Too few sites for the count: nothing to place.
        int nSites = 0;
        for (char c : strSQ)
            nSites += vMod[i].AllowsResidue(c);
        if (nSites < vCount[i])
            return;
        m_vResidueKinds.emplace_back(i, vCount[i]);
    }
    _Choose(0, 1, m_vResidueKinds.empty() ? 0 : m_vResidueKinds[0].second);
}

// Places the remaining nLeft of residue kind tKind on sites from tFrom on, then the next kinds.
void CModPlacer::_Choose(size_t tKind, uint16_t tFrom, int nLeft)
{
    if (tKind == m_vResidueKinds.size()) {
        // Sorts a copy, because m_vPlaced must keep its order of placing for the pop_back() calls
        // on the way back.
        m_vSorted = m_vPlaced;
        std::sort(m_vSorted.begin(), m_vSorted.end());
        (*m_pEmit)(m_vSorted);
        return;
    }
    if (nLeft == 0) {
        const size_t tNext = tKind + 1;
        _Choose(tNext, 1, tNext < m_vResidueKinds.size() ? m_vResidueKinds[tNext].second : 0);
        return;
    }
    const size_t tMod = m_vResidueKinds[tKind].first;
    const CModification &m = m_set.Mods()[tMod];
    const uint16_t tLen = static_cast<uint16_t>(m_pSQ->size());
    // Stops where too few sites remain: with 5 residues and 2 left to place, the last start is
    // site 4.
    for (uint16_t tSite = tFrom; tSite + nLeft - 1 <= tLen; ++tSite) {
        if (m_vbUsed[tSite] || !m.AllowsResidue((*m_pSQ)[tSite - 1]))
            continue;
        m_vbUsed[tSite] = true;
        m_vPlaced.push_back({tSite, static_cast<uint16_t>(tMod)});
        // Going on from the next site yields each set of sites once, as 2 then 4 but never 4 then
        // 2.
        _Choose(tKind, static_cast<uint16_t>(tSite + 1), nLeft - 1);
        m_vPlaced.pop_back();
        m_vbUsed[tSite] = false;
    }
}

} // namespace ModSearch
