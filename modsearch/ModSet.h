#ifndef MODSEARCH_MODSET_H
#define MODSEARCH_MODSET_H

#include <cstdint>
#include <string>
#include <vector>

#include <peptideindex/modsearch/Modification.h>

namespace ModSearch {

// The fixed and variable modifications of a search and their limits.
//
// Fixed modifications sit on termini (residue ones belong in the index's
// amino-acid table): each sits wherever its site matches, the first listed
// winning a terminus two could take. Variable ones are each present or not;
// at most MaxMods() per peptide and each kind at most its own :N. A residue
// carries at most one modification, a terminus at most one; the first
// residue may carry one and its terminus another.
class CModSet {
public:
    // Throws proteomics_sdk::CUsageError for a bad text.
    void Add(const std::string &strText, EModKind eKind);
    // Several texts separated by commas or blanks.
    void AddList(const std::string &strTexts, EModKind eKind);
    // Variable modifications per peptide, 0 to 10 (default 3).
    void SetMaxMods(int nMax);
    int MaxMods() const { return m_nMaxMods; }

    const std::vector<CModification> &Mods() const { return m_vMod; }
    bool Empty() const { return m_vMod.empty(); }
    bool HasProteinTerminal() const;
    // Delta of modification i in mass units (rounded), of the index's mass kind.
    int64_t DeltaUnits(size_t i, bool bMono) const;
    // The most of modification i one peptide can carry.
    int MaxOf(size_t i) const;
    // e.g. "variable 15.994915@M, Phospho@STY; fixed 42.010565@[; at most 3 per peptide"
    std::string Describe() const;

private:
    std::vector<CModification> m_vMod;
    int m_nMaxMods = 3;
};

} // namespace ModSearch

#endif
