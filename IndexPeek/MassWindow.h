#ifndef INDEXPEEK_MASSWINDOW_H
#define INDEXPEEK_MASSWINDOW_H

#include <cstdint>

#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/read/RandomPeptideReader.h>

// The identifiers of the peptides whose mass lies in [tMinMass, tMaxMass]
// (whole daltons, inclusive): [GetFirst(), GetEnd()), ascending with mass.
//
// GetIDByMass only gives a starting point (a peptide below the window, the
// last peptide, or any one of a run of equal masses); the window is found by
// stepping from there, so the steps never outnumber the run of equal masses
// at a bound plus two.
//
// A peptide-only index has no mass lookup in its reader: its window is found
// by bisecting the identifiers, tNum of them.
class CMassWindow {
public:
    CMassWindow(PeptideIndex::CRandomPeptideReader &reader, uint32_t tMinMass, uint32_t tMaxMass);
    CMassWindow(PeptideIndex::CRandomPeptideReader &reader, uint32_t tMinMass, uint32_t tMaxMass,
                uint32_t tPeptideOnlyNum);

    uint32_t GetFirst() const { return m_tFirst; }
    uint32_t GetEnd() const { return m_tEnd; }
    bool Empty() const { return m_tFirst >= m_tEnd; }
    // First and last identifier as the console shows them; an empty window
    // shows a first above its last.
    uint32_t GetLowID() const;
    uint32_t GetHighID() const;

private:
    double _MassOf(uint32_t tID);
    // The first identifier from which fnAbove holds (masses ascend).
    template <class Above>
    uint32_t _Bisect(uint32_t tNum, Above fnAbove);

    PeptideIndex::CRandomPeptideReader &m_reader;
    bool m_bExtended = true;
    PeptideIndex::_PEP_SQ_EX m_stPep;
    PeptideIndex::_PEP_SQ m_stPlain;
    uint32_t m_tFirst = 0;
    uint32_t m_tEnd = 0;
};

#endif
