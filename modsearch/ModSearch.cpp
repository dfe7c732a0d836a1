/*
 * Finds modified peptides in a mass window using an index of unmodified ones. The constructor
 * lists the allowed combinations of modification counts, ordered by their summed mass change. A
 * search first lets _Cover() reset the answer and note which combinations reach outside the index.
 * _Collect() then shifts the window back by each combination's change, looks up the peptides there
 * and has the placer list their forms. The peptide cache lasts for one _Collect() call, the cap's
 * counts for the whole search; both are members, so one object cannot run two searches at once.
 */
#include <peptideindex/modsearch/ModSearch.h>

#include <peptideindex/common/Failures.h>
#include <peptideindex/common/MassUnit.h>

#include <algorithm>
#include <cmath>

namespace ModSearch {

CModSearch::CModSearch(PeptideIndex::CPeptideDatReaderBase &reader, const ProteinIndex::CRandomReader *pStore,
                       const CModSet &set)
    : m_reader(reader), m_set(set), m_placer(set)
{
    const PeptideIndex::_META_HEAD &head = reader.GetMetaHead();
    if (!head.bPep2Pro)
        throw proteomics_sdk::CUsageError("modified forms need an index with protein lists, not a peptide-only one");
    if (set.HasProteinTerminal()) {
        if (!pStore)
            pStore = reader.GetProteinStore();
        if (!pStore)
            throw proteomics_sdk::CUsageError("protein-terminal modifications need the index's protein database");
        m_pEnds = std::make_unique<CProteinEnds>(reader, *pStore);
    }
    m_bMono = head.bMono;
    // An index that does not record its mass window cannot say what lies outside it.
    const bool bWindow = head.tMaxMass > 0 && head.tMinMass <= head.tMaxMass;
    // Without a recorded window the bounds become the full 32-bit range, so ordinary masses are
    // not reported as uncovered.
    m_tIndexLow = bWindow ? head.tMinMass : 0;
    m_tIndexHigh = bWindow ? head.tMaxMass : UINT32_MAX;
    // The deltas must be complete before _BuildCombos(), which sums them.
    for (size_t i = 0; i < set.Mods().size(); ++i)
        m_vtDelta.push_back(set.DeltaUnits(i, m_bMono));
    CCombo combo;
    combo.vCount.assign(set.Mods().size(), 0);
    _BuildCombos(0, 0, combo);
    // The order decides which forms a cap keeps. A stable sort leaves combinations of equal delta
    // in the order they were built.
    std::stable_sort(m_vCombo.begin(), m_vCombo.end(),
                     [](const CCombo &a, const CCombo &b) { return a.tDelta < b.tDelta; });
}

// Tries each count of modification tMod and recurses to the next. Fixed ones do not use up
// MaxMods(): two variable ones with at most 2 each and MaxMods() 2 give six combinations, from 0+0
// to 2+0.
void CModSearch::_BuildCombos(size_t tMod, int nVariable, CCombo &combo)
{
    if (tMod == m_set.Mods().size()) {
        m_vCombo.push_back(combo);
        return;
    }
    const CModification &m = m_set.Mods()[tMod];
    const bool bFixed = m.m_eKind == EModKind::Fixed;
    const int nMax = m_set.MaxOf(tMod);
    for (int n = 0; n <= nMax && (bFixed || nVariable + n <= m_set.MaxMods()); ++n) {
        const CCombo saved = combo;
        combo.vCount[tMod] = static_cast<uint8_t>(n);
        combo.tDelta += n * m_vtDelta[tMod];
        combo.bProtein = combo.bProtein || (n > 0 && m.IsProteinTerminal());
        _BuildCombos(tMod + 1, bFixed ? nVariable : nVariable + n, combo);
        combo = saved;
    }
}

// Rounds the lower end up and the upper end down, so no unit outside the window gets in. Ends at
// 100.4 and 100.7 units become 101 and 100, an empty window. Negative values are raised to 0
// before the unsigned conversion.
void CModSearch::DaltonWindow(double lfLow, double lfHigh, uint64_t &tLow, uint64_t &tHigh)
{
    // A decimal dalton mostly lands a hair off its unit: round what is within 1e-6 unit.
    auto fnUnits = [](double lf, bool bUp) {
        const long double x = static_cast<long double>(lf) * proteomics_sdk::MASS_MULTIPLIER;
        const long double r = std::round(x);
        if (std::fabs(x - r) < 1e-6L)
            return static_cast<uint64_t>(std::max<long double>(r, 0));
        return static_cast<uint64_t>(std::max<long double>(bUp ? std::ceil(x) : std::floor(x), 0));
    };
    tLow = fnUnits(lfLow, true);
    tHigh = fnUnits(lfHigh, false);
}

// Reads a peptide once and keeps it for the other combinations. References into an unordered_map
// survive later insertions, so the result stays valid until the map is cleared.
const CModSearch::CPeptide &CModSearch::_Peptide(uint32_t tID)
{
    auto it = m_mapPeptide.find(tID);
    if (it != m_mapPeptide.end())
        return it->second;
    CPeptide &pep = m_mapPeptide[tID];
    if (!m_reader.GetByID(pep.stPep, tID))
        throw proteomics_sdk::CDamagedIndexError("CModSearch::Find() peptide " + std::to_string(tID) +
                                                 " of the mass lookup could not be read");
    const std::string &str = pep.stPep.strSQ;
    // A reader opened for the extended form gives "K.PEPTIDE.R".
    const bool bEx = str.size() >= 5 && str[1] == '.' && str[str.size() - 2] == '.';
    pep.strSQ = bEx ? str.substr(2, str.size() - 4) : str;
    // Rounded, not truncated: the stored mass comes back as a double and may lie just below its
    // whole unit.
    pep.tMass = static_cast<uint32_t>(std::llround(pep.stPep.dfMass * proteomics_sdk::MASS_MULTIPLIER));
    // The list check wants the peptide read last: look at its proteins now.
    if (m_pEnds)
        m_pEnds->Find(pep.stPep, pep.strSQ, pep.bProtN, pep.bProtC);
    return pep;
}

// Signed arithmetic, since a shifted window can fall below zero. With an index from 1000 to 5000,
// the window 1010 to 1020 and a delta of 16 need 994 to 1004: the combination counts as short and
// tNeedLow becomes 994.
void CModSearch::_Cover(uint64_t tLow, uint64_t tHigh, CModAnswer &answer) const
{
    answer = CModAnswer();
    answer.tCombos = static_cast<uint32_t>(m_vCombo.size());
    answer.tIndexLow = m_tIndexLow;
    answer.tIndexHigh = m_tIndexHigh;
    answer.tNeedLow = static_cast<int64_t>(m_tIndexLow);
    answer.tNeedHigh = static_cast<int64_t>(m_tIndexHigh);
    if (tLow > tHigh)
        return;
    for (const CCombo &combo : m_vCombo) {
        const int64_t tShiftLow = static_cast<int64_t>(tLow) - combo.tDelta;
        const int64_t tShiftHigh = static_cast<int64_t>(tHigh) - combo.tDelta;
        if (tShiftLow < static_cast<int64_t>(m_tIndexLow) || tShiftHigh > static_cast<int64_t>(m_tIndexHigh)) {
            ++answer.tShort;
            answer.tNeedLow = std::min(answer.tNeedLow, tShiftLow);
            answer.tNeedHigh = std::max(answer.tNeedHigh, tShiftHigh);
        }
    }
}

void CModSearch::_Collect(uint64_t tLow, uint64_t tHigh, CModAnswer &answer)
{
    m_mapPeptide.clear();
    if (tLow > tHigh)
        return;
    std::function<void(const std::vector<CPlacedMod> &)> fnEmit;
    for (const CCombo &combo : m_vCombo) {
        const int64_t tShiftLow = static_cast<int64_t>(tLow) - combo.tDelta;
        const int64_t tShiftHigh = static_cast<int64_t>(tHigh) - combo.tDelta;
        // No stored mass can be negative, and the unsigned conversion below would turn this bound
        // into a huge one.
        if (tShiftHigh < 0)
            continue;
        uint32_t tFirst = 0, tEnd = 0;
        m_reader.GetIDRangeByMass(static_cast<uint64_t>(std::max<int64_t>(tShiftLow, 0)),
                                  static_cast<uint64_t>(tShiftHigh), tFirst, tEnd);
        for (uint32_t tID = tFirst; tID < tEnd; ++tID) {
            const CPeptide &pep = _Peptide(tID);
            // The callback holds references to this peptide and combination, so it is valid only
            // during the Place() call below.
            fnEmit = [&](const std::vector<CPlacedMod> &vMods) {
                if (m_tCap) {
                    uint32_t &tCount = m_mapFormCount[tID];
                    if (tCount >= m_tCap) {
                        // The count stops at one above the cap, which marks the peptide as already
                        // reported. With a cap of 2 and five forms, the third adds the peptide and
                        // the last three each add a form.
                        if (tCount == m_tCap)
                            ++answer.tCutPeptides;
                        ++answer.tCutForms;
                        tCount = m_tCap + 1;
                        return;
                    }
                    ++tCount;
                }
                CModForm form;
                form.tMass = static_cast<uint64_t>(static_cast<int64_t>(pep.tMass) + combo.tDelta);
                form.tID = tID;
                form.tBaseMass = pep.tMass;
                form.strSQ = pep.strSQ;
                form.vMods = vMods;
                answer.vForms.push_back(std::move(form));
            };
            m_placer.Place(pep.strSQ, pep.bProtN, pep.bProtC, combo.vCount, fnEmit);
        }
    }
}

void CModSearch::Find(uint64_t tLow, uint64_t tHigh, CModAnswer &answer)
{
    _Cover(tLow, tHigh, answer);
    // Cleared here and not in _Collect(), so that the slices of one window can share the counts.
    m_mapFormCount.clear();
    _Collect(tLow, tHigh, answer);
    std::sort(answer.vForms.begin(), answer.vForms.end());
}

void CModSearch::FindBySlices(uint64_t tLow, uint64_t tHigh, uint64_t tSlice,
                              const std::function<void(const std::vector<CModForm> &)> &fnSlice,
                              CModAnswer &summary)
{
    _Cover(tLow, tHigh, summary);
    m_mapFormCount.clear();
    // A slice of 0 would never move the loop forward.
    tSlice = std::max<uint64_t>(tSlice, 1);
    // Shared by all slices: only its forms are emptied between them, so the cut counts add up and
    // are copied to the summary at the end.
    CModAnswer slice;
    for (uint64_t t = tLow; t <= tHigh; t += tSlice) {
        const uint64_t tEnd = std::min(tHigh, t + tSlice - 1);
        slice.vForms.clear();
        _Collect(t, tEnd, slice);
        std::sort(slice.vForms.begin(), slice.vForms.end());
        // Also called for a slice without forms. The vector is reused, so a receiver must copy
        // what it wants to keep.
        fnSlice(slice.vForms);
        if (tEnd == tHigh)
            break;
    }
    summary.tCutForms = slice.tCutForms;
    summary.tCutPeptides = slice.tCutPeptides;
}

} // namespace ModSearch
