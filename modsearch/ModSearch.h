#ifndef MODSEARCH_MODSEARCH_H
#define MODSEARCH_MODSEARCH_H

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <peptideindex/modsearch/ModAnswer.h>
#include <peptideindex/modsearch/ModPlacer.h>
#include <peptideindex/modsearch/ModSet.h>
#include <peptideindex/read/PeptideDatReaderBase.h>
#include <peptideindex/modsearch/ProteinEnds.h>
#include <peptideindex/SeqStore/RandomReader.h>

namespace ModSearch {

// Modified forms of indexed peptides answered from the unmodified index.
//
// A window [lo, hi] on modified mass is the union, over every admissible
// combination of modification counts with delta sum d, of the windows
// [lo - d, hi - d] on stored mass; each is looked up in the reader, and each
// peptide found is checked for sites and its placements listed. Masses are
// integer mass units: a form's mass is its peptide's stored mass plus its
// deltas rounded to units each, and it is in the window when lo <= mass <= hi
// (both ends inclusive, as the tools' peptide windows). Deltas are the
// index's mass kind (monoisotopic or average).
//
// The reader must be open on an index with protein lists; protein-terminal
// modifications read the proteins from pStore, or from the reader's own
// store when it is nullptr. Both stay the caller's and must outlive the search.
class CModSearch {
public:
    // Throws proteomics_sdk::CUsageError for a peptide-only index, or for
    // protein-terminal modifications without a store.
    CModSearch(PeptideIndex::CPeptideDatReaderBase &reader, const ProteinIndex::CRandomReader *pStore,
               const CModSet &set);

    // At most tCap forms per peptide and window (0: no cap); the rest are counted.
    void SetIsoformCap(uint32_t tCap) { m_tCap = tCap; }
    uint32_t IsoformCap() const { return m_tCap; }
    bool Mono() const { return m_bMono; }
    size_t CombinationCount() const { return m_vCombo.size(); }

    // Every modified form in [tLow, tHigh] (mass units, inclusive), replacing answer's contents.
    // The cap keeps the first forms of a peptide found, the combinations taken by ascending delta.
    void Find(uint64_t tLow, uint64_t tHigh, CModAnswer &answer);
    // The same forms handed over in ascending slices of at most tSlice units, each in mass
    // order, so a wide window holds one slice's forms at a time; the cap counts over the
    // whole window. summary gets the coverage and the cap's counts; its vForms stays empty.
    void FindBySlices(uint64_t tLow, uint64_t tHigh, uint64_t tSlice,
                      const std::function<void(const std::vector<CModForm> &)> &fnSlice, CModAnswer &summary);
    // A window in daltons, inclusive, as mass units: the units whose daltons lie in it.
    static void DaltonWindow(double lfLow, double lfHigh, uint64_t &tLow, uint64_t &tHigh);

private:
    struct CCombo {
        std::vector<uint8_t> vCount; // per modification of the set
        int64_t tDelta = 0;
        bool bProtein = false; // it places a protein-terminal modification
    };
    struct CPeptide {
        PeptideIndex::_PEP_SQ_EX stPep;
        std::string strSQ; // residues
        uint32_t tMass = 0;
        bool bProtN = false, bProtC = false;
    };
    void _BuildCombos(size_t tMod, int nVariable, CCombo &combo);
    const CPeptide &_Peptide(uint32_t tID);
    // Coverage of [tLow, tHigh] into answer, its forms and counts cleared.
    void _Cover(uint64_t tLow, uint64_t tHigh, CModAnswer &answer) const;
    // Appends the forms of [tLow, tHigh], unsorted; counts what the cap cuts.
    void _Collect(uint64_t tLow, uint64_t tHigh, CModAnswer &answer);

    PeptideIndex::CPeptideDatReaderBase &m_reader;
    const CModSet &m_set;
    std::unique_ptr<CProteinEnds> m_pEnds;
    CModPlacer m_placer;
    bool m_bMono = true;
    uint32_t m_tCap = 0;
    std::vector<int64_t> m_vtDelta; // per modification, mass units
    std::vector<CCombo> m_vCombo;   // by delta sum
    uint64_t m_tIndexLow = 0, m_tIndexHigh = 0;
    // Peptides read within one Find (a peptide can answer several combinations).
    std::unordered_map<uint32_t, CPeptide> m_mapPeptide;
    std::unordered_map<uint32_t, uint32_t> m_mapFormCount;
};

} // namespace ModSearch

#endif
