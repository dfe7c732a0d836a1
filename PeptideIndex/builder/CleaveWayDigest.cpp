/*
 * Passes each protein to the digestion routine that fits the cleave way, either to count its
 * peptides by mass bin or to generate their records. Both passes use the same enzyme, missed
 * cleavages and filter, so counts and records describe the same digestion as long as the filter is
 * unchanged. One simulator serves all calls and carries its settings and its tally of weightless
 * peptides from one to the next.
 */
#include <peptideindex/builder/CleaveWayDigest.h>

#include <peptideindex/common/ErrInfo.h>

namespace PeptideIndex {

// The enzyme and the mass calculator are held by reference and the filter by pointer, so all three
// must outlive this object. The skip flag is handed on to the simulator and not kept here.
CCleaveWayDigest::CCleaveWayDigest(CleaveWay eWay, const proteomics_sdk::CEnzyme &enzyme, const CPepCalcFunc &calc,
                                   bool bMono, uint32_t tMaxMiss, const CPepFilter *pFilter, bool bSkipWeightless)
    : m_eWay(eWay), m_enzyme(enzyme), m_calc(calc), m_bMono(bMono), m_tMaxMiss(tMaxMiss), m_pFilter(pFilter)
{
    m_digest.SetSkipWeightless(bSkipWeightless);
}

// A new cleave way needs a case here and in both Generate overloads: the switches have no default,
// so a missing one would silently do nothing.
void CCleaveWayDigest::Count(const std::string &strSQ, std::vector<uint32_t> &vtCounts, uint32_t tBinShift)
{
    switch (m_eWay) {
    case CleaveWay::Specific:
        m_digest.ComputePepNumAtEachMassBin(strSQ, m_enzyme, m_calc, m_bMono, m_tMaxMiss, m_pFilter, vtCounts,
                                            tBinShift);
        break;
    case CleaveWay::Semi:
        m_digest.ComputeSemiPepNumAtEachMassBin(strSQ, m_enzyme, m_calc, m_bMono, m_tMaxMiss, m_pFilter, vtCounts,
                                                tBinShift);
        break;
    case CleaveWay::Non:
        // Takes no enzyme, since cuts do not depend on one here.
        m_digest.ComputeNoneEnzymeAtEachMassBin(strSQ, m_calc, m_bMono, m_tMaxMiss, m_pFilter, vtCounts, tBinShift);
        break;
    }
}

// The element type of vPep picks the overload, here and again inside the simulator, where
// DigestPros2 and SemiDigestPros1 serve both record types.
void CCleaveWayDigest::Generate(const std::string &strSQ, std::vector<_PEP_INFO_EX> &vPep, uint32_t tPos,
                                uint32_t tProID, uint32_t tDatNum)
{
    switch (m_eWay) {
    case CleaveWay::Specific:
        m_digest.DigestPros2(strSQ, m_enzyme, m_calc, m_bMono, m_tMaxMiss, m_pFilter, vPep, tPos, tProID, tDatNum);
        break;
    case CleaveWay::Semi:
        m_digest.SemiDigestPros1(strSQ, m_enzyme, m_calc, m_bMono, m_tMaxMiss, m_pFilter, vPep, tPos, tProID,
                                 tDatNum);
        break;
    case CleaveWay::Non:
        // IsBuildable turns this pairing down; a call that gets here anyway ends in an error
        // instead of an empty result.
        proteomics_sdk::ThrowErr(proteomics_sdk::CErrInfo("CCleaveWayDigest", "Generate",
                                                          "Non-specific digestion has no extended records!"));
    }
}

// The tagged form is the one that covers all three cleave ways.
void CCleaveWayDigest::Generate(const std::string &strSQ, std::vector<_PEP_INFO_EX_TAG> &vPep, uint32_t tPos,
                                uint32_t tProID, uint32_t tDatNum)
{
    switch (m_eWay) {
    case CleaveWay::Specific:
        m_digest.DigestPros2(strSQ, m_enzyme, m_calc, m_bMono, m_tMaxMiss, m_pFilter, vPep, tPos, tProID, tDatNum);
        break;
    case CleaveWay::Semi:
        m_digest.SemiDigestPros1(strSQ, m_enzyme, m_calc, m_bMono, m_tMaxMiss, m_pFilter, vPep, tPos, tProID,
                                 tDatNum);
        break;
    case CleaveWay::Non:
        m_digest.NoneEnzymeDigestPros1(strSQ, m_calc, m_bMono, m_tMaxMiss, m_pFilter, vPep, tPos, tProID, tDatNum);
        break;
    }
}

} // namespace PeptideIndex
