#ifndef PEPTIDEINDEX_DIGESTSIMULATOR_H
#define PEPTIDEINDEX_DIGESTSIMULATOR_H

#include <peptideindex/common/Enzyme.h>
#include <peptideindex/chemistry/PepCalcFunc.h>
#include <peptideindex/chemistry/PepFilter.h>
#include <peptideindex/format/PeptideIndex.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PeptideIndex {

class CDigestCore;
struct CKeptMasses;

// Cuts one protein at a time into filtered, weighed peptide records (or mass-bin
// counts). Every routine appends to the caller's vector; none empties it.
//
// Modes: specific (DigestPros*), semi-specific (SemiDigestPros1, one enzymatic end)
// and non-specific (NoneEnzymeDigestPros1). Counting routines run exactly the
// enumeration of the matching generating routine.
//
// The filter may be null in the specific forms (every candidate is kept); the
// semi-specific, non-specific and counting routines need one.
class CDigestSimulator {
public:
    CDigestSimulator();
    virtual ~CDigestSimulator();
    CDigestSimulator(const CDigestSimulator &) = delete;
    CDigestSimulator &operator=(const CDigestSimulator &) = delete;

    void EmptyContent() { m_vSubPeptides.clear(); }
    std::vector<_PEP_INFO> &GetvSubPeptides() { return m_vSubPeptides; }

    // Specific digestion; results into m_vSubPeptides, tPos is the bare index.
    void DigestPros(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme, const CPepCalcFunc &calc,
                    bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter);
    void DigestPros1(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme, const CPepCalcFunc &calc,
                     bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter, std::vector<_PEP_INFO> &vPep,
                     uint32_t tPosBase);
    void DigestPros2(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme, const CPepCalcFunc &calc,
                     bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter, std::vector<_PEP_INFO> &vPep,
                     uint32_t tPosBase);
    // Extended and tagged forms add the peptides of a protein without its initiator methionine.
    void DigestPros2(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme, const CPepCalcFunc &calc,
                     bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter, std::vector<_PEP_INFO_EX> &vPep,
                     uint32_t tPosBase, uint32_t tProID, uint32_t tDatNum);
    void DigestPros2(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme, const CPepCalcFunc &calc,
                     bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                     std::vector<_PEP_INFO_EX_TAG> &vPep, uint32_t tPosBase, uint32_t tProID, uint32_t tDatNum);

    // Semi-specific: at least one enzymatic end. Tagged form: mass window min <= M < max.
    void SemiDigestPros1(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme,
                         const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                         std::vector<_PEP_INFO> &vPep, uint32_t tPosBase);
    void SemiDigestPros1(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme,
                         const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                         std::vector<_PEP_INFO_EX> &vPep, uint32_t tPosBase, uint32_t tProID, uint32_t tDatNum);
    void SemiDigestPros1(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme,
                         const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                         std::vector<_PEP_INFO_EX_TAG> &vPep, uint32_t tPosBase, uint32_t tProID, uint32_t tDatNum);

    // Non-specific: min <= L < max length, min <= M < max mass; cMiss always 0.
    void NoneEnzymeDigestPros1(const std::string &strProteinSQ, const CPepCalcFunc &calc, bool bMono,
                               uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                               std::vector<_PEP_INFO_EX_TAG> &vPep, uint32_t tPosBase, uint32_t tProID,
                               uint32_t tDatNum);

    // Adds 1 to vtCounts[k] per peptide, k = ((M - min mass) * MASS_MULTIPLIER + 0.5) >> tBinShift.
    // A k past the end of vtCounts is a failure; nothing is written outside the vector.
    void ComputePepNumAtEachMassBin(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme,
                                    const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg,
                                    const CPepFilter *pFilter, std::vector<uint32_t> &vtCounts, uint32_t tBinShift);
    void ComputeSemiPepNumAtEachMassBin(const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme,
                                        const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg,
                                        const CPepFilter *pFilter, std::vector<uint32_t> &vtCounts,
                                        uint32_t tBinShift);
    void ComputeNoneEnzymeAtEachMassBin(const std::string &strProteinSQ, const CPepCalcFunc &calc, bool bMono,
                                        uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                                        std::vector<uint32_t> &vtCounts, uint32_t tBinShift);

    // Peptides holding a residue that weighs 0 in the table (the built-in U and J):
    // true leaves them out of every routine, generating and counting alike, so
    // counts still equal records. Off by default: such a peptide weighs what
    // its other residues weigh.
    void SetSkipWeightless(bool bSkip) { m_bSkipWeightless = bSkip; }
    bool GetSkipWeightless() const { return m_bSkipWeightless; }
    // Peptides holding a weightless residue that the routines met (left out or
    // not) since construction or the last reset.
    uint64_t GetWeightlessPeptides() const { return m_lWeightless; }
    void ResetWeightlessPeptides() { m_lWeightless = 0; }

    // The extended and tagged generating routines keep only records of integer mass
    // tLo..tHi (both inclusive; the weightless count counts only them): a builder's pass
    // over part of a range. The candidates outside are mostly never weighed.
    void SetKeptMasses(uint32_t tLo, uint32_t tHi)
    {
        m_tKeptLo = tLo;
        m_tKeptHi = tHi;
    }

    // Counting routines also add 1 to pvtCounts[(record mass - tOrigin) >> tShift] per
    // peptide, the record's integer mass as generation stores it (null: none). A
    // builder lays out a range's records by these counts before generating them.
    // A record outside the vector's bins is not counted there.
    void SetRecordMassBins(std::vector<uint32_t> *pvtCounts, uint32_t tOrigin, uint32_t tShift)
    {
        m_pvtRecordBins = pvtCounts;
        m_tRecordBinOrigin = tOrigin;
        m_tRecordBinShift = tShift;
    }

private:
    CKeptMasses _Kept() const;
    void _DigestInfo(const char *szMethod, const std::string &strProteinSQ, const proteomics_sdk::CEnzyme &enzyme,
                     const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                     std::vector<_PEP_INFO> &vPep, uint32_t tPosBase);

    std::vector<_PEP_INFO> m_vSubPeptides;
    std::vector<double> m_vlfLogPrime;
    std::unique_ptr<CDigestCore> m_pCore; // per-protein buffers and lookup tables, reused across calls
    // Runs fnEnumerate(sink), through a sink that counts (and may drop) the
    // peptides holding a weightless residue when the protein has one.
    // The weightless count counts only the kept masses' peptides (every one for counting routines).
    template <class Sink, class Enumerate> void _Enumerate(Sink &sink, Enumerate fnEnumerate, CKeptMasses kept);

    std::vector<uint32_t> *m_pvtRecordBins = nullptr;
    uint32_t m_tRecordBinOrigin = 0;
    uint32_t m_tRecordBinShift = 0;
    bool m_bSkipWeightless = false;
    uint64_t m_lWeightless = 0;
    uint32_t m_tKeptLo = 0, m_tKeptHi = UINT32_MAX;
};

} // namespace PeptideIndex

#endif
