#ifndef PEPTIDEINDEX_CLEAVEWAYDIGEST_H
#define PEPTIDEINDEX_CLEAVEWAYDIGEST_H

#include <peptideindex/builder/BuildModes.h>
#include <peptideindex/digest/DigestSimulator.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PeptideIndex {

// The digestion routines of one cleave way, one protein per call: the one
// place where the main builder's cleave way picks a routine. The filter is
// read at each call, so a pass sees the current mass range.
class CCleaveWayDigest {
public:
    // bSkipWeightless: peptides holding a residue that weighs 0 are neither counted nor generated.
    CCleaveWayDigest(CleaveWay eWay, const proteomics_sdk::CEnzyme &enzyme, const CPepCalcFunc &calc, bool bMono,
                     uint32_t tMaxMiss, const CPepFilter *pFilter, bool bSkipWeightless = false);

    void Count(const std::string &strSQ, std::vector<uint32_t> &vtCounts, uint32_t tBinShift);
    // Counting also fills bins of the records' integer mass (see CDigestSimulator).
    void SetRecordMassBins(std::vector<uint32_t> *pvtCounts, uint32_t tOrigin, uint32_t tShift)
    {
        m_digest.SetRecordMassBins(pvtCounts, tOrigin, tShift);
    }
    // Peptides holding a weightless residue met so far (see CDigestSimulator).
    uint64_t GetWeightlessPeptides() const { return m_digest.GetWeightlessPeptides(); }
    // Generate keeps only records of integer mass tLo..tHi (see CDigestSimulator).
    void SetKeptMasses(uint32_t tLo, uint32_t tHi) { m_digest.SetKeptMasses(tLo, tHi); }
    // Non-specific digestion has no extended form: that call fails.
    void Generate(const std::string &strSQ, std::vector<_PEP_INFO_EX> &vPep, uint32_t tPos, uint32_t tProID,
                  uint32_t tDatNum);
    void Generate(const std::string &strSQ, std::vector<_PEP_INFO_EX_TAG> &vPep, uint32_t tPos, uint32_t tProID,
                  uint32_t tDatNum);

private:
    CleaveWay m_eWay;
    const proteomics_sdk::CEnzyme &m_enzyme;
    const CPepCalcFunc &m_calc;
    bool m_bMono;
    uint32_t m_tMaxMiss;
    const CPepFilter *m_pFilter;
    CDigestSimulator m_digest;
};

} // namespace PeptideIndex

#endif
