#ifndef MODSEARCH_MODPLACER_H
#define MODSEARCH_MODPLACER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <peptideindex/modsearch/ModForm.h>
#include <peptideindex/modsearch/ModSet.h>

namespace ModSearch {

// The placements of one combination of modification counts on one peptide.
class CModPlacer {
public:
    explicit CModPlacer(const CModSet &set) : m_set(set) {}

    // Calls fnEmit with the placed modifications (by site) of every placement
    // carrying exactly vCount[i] of modification i; fixed ones must be counted
    // exactly where their sites match. bProtN, bProtC: the peptide starts, ends
    // one of its proteins.
    void Place(const std::string &strSQ, bool bProtN, bool bProtC, const std::vector<uint8_t> &vCount,
               const std::function<void(const std::vector<CPlacedMod> &)> &fnEmit);

private:
    // The terminal site mod i takes on this peptide, or 0xFFFF when it cannot.
    uint16_t _TerminalSite(size_t i, const std::string &strSQ, bool bProtN, bool bProtC) const;
    void _Choose(size_t tKind, uint16_t tFrom, int nLeft);

    const CModSet &m_set;
    const std::string *m_pSQ = nullptr;
    std::vector<bool> m_vbUsed;              // by site
    std::vector<std::pair<size_t, int>> m_vResidueKinds; // residue mods still to place, and their counts
    std::vector<CPlacedMod> m_vPlaced;
    std::vector<CPlacedMod> m_vSorted;
    const std::function<void(const std::vector<CPlacedMod> &)> *m_pEmit = nullptr;
};

} // namespace ModSearch

#endif
