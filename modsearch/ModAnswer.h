#ifndef MODSEARCH_MODANSWER_H
#define MODSEARCH_MODANSWER_H

#include <cstdint>
#include <string>
#include <vector>

#include <peptideindex/modsearch/ModForm.h>

namespace ModSearch {

// The modified forms of one window, and what the answer could not hold.
struct CModAnswer {
    std::vector<CModForm> vForms; // mass order (CModForm::operator<)
    // Forms the per-peptide cap left out, and the peptides they belong to.
    uint64_t tCutForms = 0;
    uint32_t tCutPeptides = 0;

    // The index holds unmodified masses [tIndexLow, tIndexHigh] only. Of the
    // tCombos combinations of modification counts, tShort needed unmodified
    // masses outside it, down to tNeedLow or up to tNeedHigh: their forms
    // there cannot be listed.
    uint32_t tCombos = 0;
    uint32_t tShort = 0;
    uint64_t tIndexLow = 0, tIndexHigh = 0;
    int64_t tNeedLow = 0, tNeedHigh = 0;

    bool Covered() const { return tShort == 0; }
    // One line for a person, empty when the window was covered.
    std::string UncoveredLine() const;
    // e.g. "3 forms of 1 peptide left out by the cap of 2 forms per peptide"; empty when none.
    std::string CutLine(uint32_t tCap) const;
};

} // namespace ModSearch

#endif
