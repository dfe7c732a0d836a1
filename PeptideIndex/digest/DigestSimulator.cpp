/*
 * Turns a protein sequence into peptide records, or into counts of peptides per mass bin. A digest
 * or count method weighs the protein with Prepare, builds a CDigestWindow from the filter, and
 * lets _Enumerate run one of the core's enumerations into a sink. The sink decides what an
 * accepted candidate becomes: a record appended to a vector, or an increment in a histogram.
 * Prepare has to come first, because the enumeration and the weightless test read the prefix
 * masses, cuts and counts it leaves in m_pCore. That shared state ties one object to one protein
 * at a time.
 */
#include <peptideindex/digest/DigestSimulator.h>

#include <peptideindex/digest/DigestCore.h>
#include <peptideindex/common/ErrInfo.h>

#include <cmath>

using proteomics_sdk::CEnzyme;
using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;
using proteomics_sdk::ThrowErr;

namespace PeptideIndex {

namespace {

const char *const kClass = "CDigestSimulator";
const char *const kUnknown = "Caught an unkown exception!";

// Writes a record for every candidate it is offered; unlike the extended and tagged sinks it has
// no kept mass range to check.
struct CInfoSink {
    std::vector<_PEP_INFO> &v;
    uint32_t tPosBase;
    void operator()(size_t a, size_t b, double lfMass, size_t tMiss)
    {
        _PEP_INFO r;
        r.tMass = RoundPepMass(lfMass);
        // Positions count from tPosBase, so a peptide starting at residue 7 of a protein based at
        // 1000 gets 1007.
        r.tPos = tPosBase + static_cast<uint32_t>(a);
        // The cast keeps the low 8 bits, so lengths up to 255 are stored exactly.
        r.cLen = static_cast<uint8_t>(b - a);
        r.cMiss = static_cast<uint8_t>(tMiss);
        v.push_back(r);
    }
};

struct CExSink {
    std::vector<_PEP_INFO_EX> &v;
    uint32_t tPosBase, tProID, tDatNum;
    CKeptMasses kept;
    void operator()(size_t a, size_t b, double lfMass, size_t tMiss)
    {
        // The narrowed window has a unit of slack on each side, so a candidate just outside the
        // kept range can still arrive here. This integer test is the exact one, and it comes
        // before emplace_back so that a dropped candidate leaves no empty record.
        const uint32_t tMass = RoundPepMass(lfMass);
        if (!kept.Holds(tMass))
            return;
        _PEP_INFO_EX &r = v.emplace_back();
        r.tMass = tMass;
        r.tPos = tPosBase + static_cast<uint32_t>(a);
        r.tProID = tProID;
        r.cLen = static_cast<uint8_t>(b - a);
        r.cMiss = static_cast<uint8_t>(tMiss);
        r.cDatNum = static_cast<uint8_t>(tDatNum);
    }
};

// Continues a tag's sum over residues pLast[-k], k in [tFrom, tTo). Out of line, so
// the running sum stays in a register (inlined into the enumeration it went
// through memory at every residue); the order of the additions is unchanged.
__attribute__((noinline)) double SumTag(double lf, const double *plfWeight, const char *pLast, size_t tFrom,
                                        size_t tTo)
{
    // k counts back from the last residue, and a letter contributes its distance from 'A'. For
    // "CAB" the sum is 1 * w[0] + 0 * w[1] + 2 * w[2]. The signed char cast gives bytes above 127
    // the same negative value whether plain char is signed or not.
    for (size_t k = tFrom; k < tTo; ++k)
        lf += plfWeight[k] * (static_cast<int>(static_cast<signed char>(pLast[-static_cast<ptrdiff_t>(k)])) - 'A');
    return lf;
}

// Tags are sums from the last residue inward, so for one end the tag of a longer
// peptide continues the shorter one's sum unchanged: the enumerations offer
// starts in descending order per end, and the running sum is reused.
struct CTagSink {
    std::vector<_PEP_INFO_EX_TAG> &v;
    uint32_t tPosBase, tProID, tDatNum;
    const char *pSQ;
    const double *plfLogPrime;
    CKeptMasses kept;
    // tSummed is how many residues, counted from the end tEnd, lfTag already covers. SIZE_MAX
    // matches no real end, so the first call starts from zero.
    size_t tEnd = SIZE_MAX, tSummed = 0;
    double lfTag = 0.0;

    // Returns the tag of [a, b), adding only the residues not yet summed for this end. With end
    // 20, start 15 sums k = 0 to 4, and start 12 then adds just k = 5 to 7.
    double Tag(size_t a, size_t b)
    {
        const size_t L = b - a;
        // A shorter peptide at the same end starts over, as the sum can only be extended. This
        // happens in the methionine step of Specific: in a protein of 30 residues without cuts,
        // [0, 30) may be followed by [1, 30).
        if (b != tEnd || L < tSummed) {
            tEnd = b;
            tSummed = 0;
            lfTag = 0.0;
        }
        // Weights exist for 100 residues; only an unfiltered peptide is longer.
        const size_t K = L < PRIME_NUM ? L : PRIME_NUM;
        // Past PRIME_NUM residues K stops growing, so the sum stays as it is and the residues
        // further from the end do not affect the tag.
        if (tSummed < K) {
            lfTag = SumTag(lfTag, plfLogPrime, pSQ + b - 1, tSummed, K);
            tSummed = K;
        }
        return lfTag;
    }
    void operator()(size_t a, size_t b, double lfMass, size_t tMiss)
    {
        const uint32_t tMass = RoundPepMass(lfMass);
        // Leaving before Tag is harmless to the running sum: tSummed moves only inside Tag, so the
        // next kept peptide of this end adds whatever was passed over.
        if (!kept.Holds(tMass))
            return;
        const double lfTag = Tag(a, b);
        _PEP_INFO_EX_TAG &r = v.emplace_back();
        r.tMass = tMass;
        r.tPos = tPosBase + static_cast<uint32_t>(a);
        r.tProID = tProID;
        r.lfTag = lfTag;
        r.cLen = static_cast<uint8_t>(b - a);
        r.cMiss = static_cast<uint8_t>(tMiss);
        r.cDatNum = static_cast<uint8_t>(tDatNum);
    }
};

// Must leave by throwing, because the caller increments v[k] directly after it.
void FailBin(const char *szMethod, uint32_t k, size_t tSize)
{
    CErrInfo err(kClass, szMethod, "Mass bin out of range!");
    err.Append(ErrNum("tBin = ", k));
    err.Append(ErrNum("vtCounts.size() = ", static_cast<long long>(tSize)));
    ThrowErr(err);
}

// Counts a candidate by its scaled distance from lfMin, each bin being 2^tShift units wide: with a
// shift of 10, a scaled distance of 5000 falls in bin 4. The vector is sized beforehand and is
// never grown here.
struct CCountSink {
    std::vector<uint32_t> &v;
    double lfMin;
    uint32_t tShift;
    const char *szMethod;
    std::vector<uint32_t> *pvRecord; // optional second histogram, by the records' integer mass
    uint32_t tRecordOrigin, tRecordShift;
    void operator()(size_t, size_t, double lfMass, size_t)
    {
        // The distance is taken in floating point before rounding, so it can differ by a unit from
        // the difference of two rounded masses. The modulo keeps the shift count below 32, where
        // shifting a uint32_t is defined; a shift of 32 acts as 0.
        const uint32_t k = static_cast<uint32_t>(ScaledMass(lfMass, lfMin)) >> (tShift % 32);
        if (k >= v.size())
            FailBin(szMethod, k, v.size());
        ++v[k];
        if (pvRecord) {
            // Outside the bins: not counted (a layout then lacks room for the record, never fails).
            const uint32_t tMass = RoundPepMass(lfMass);
            // Below the origin this unsigned subtraction wraps, as 900 - 1000 gives 4294967196.
            // The comparison of tMass with the origin in the next condition is what discards such
            // a result.
            const uint32_t r = (tMass - tRecordOrigin) >> (tRecordShift % 32);
            if (tMass >= tRecordOrigin && r < pvRecord->size())
                ++(*pvRecord)[r];
        }
    }
};

// Passes on the peptides without a weightless residue, and counts the others
// (passing them on too unless they are to be left out).
template <class Sink> struct CWeightlessSink {
    Sink &sink;
    const CDigestCore &core;
    bool bSkip;
    // Refers to the simulator's own total, so the count goes on growing from one protein to the
    // next.
    uint64_t &lCount;
    CKeptMasses kept; // only the peptides of these record masses are counted
    void operator()(size_t a, size_t b, double lfMass, size_t tMiss)
    {
        // HoldsWeightless reads counts that Prepare builds only when it met such a residue, which
        // is why _Enumerate uses this sink in that case alone.
        if (core.HoldsWeightless(a, b)) {
            // The same integer test as in the record sinks, so passes over disjoint mass ranges
            // count a peptide once between them. It is counted even when bSkip then drops it.
            if (kept.Holds(RoundPepMass(lfMass)))
                ++lCount;
            if (bSkip)
                return;
        }
        sink(a, b, lfMass, tMiss);
    }
};

// Used by the semi-specific, enzyme-free and counting routines. The plain specific ones do without
// it, and there a null filter lets every candidate through.
void RequireFilter(const CPepFilter *pFilter, const char *szMethod)
{
    if (pFilter == nullptr)
        ThrowErr(CErrInfo(kClass, szMethod, "Filter should not be null!"));
}

} // namespace

// Proteins without a weightless residue (nearly all) take the plain sink.
template <class Sink, class Enumerate>
void CDigestSimulator::_Enumerate(Sink &sink, Enumerate fnEnumerate, CKeptMasses kept)
{
    // Needs a finished Prepare for the current protein. fnEnumerate is a generic lambda because it
    // is called with two different sink types, which spares the usual protein a test per
    // candidate.
    if (!m_pCore->HasWeightless()) {
        fnEnumerate(sink);
        return;
    }
    CWeightlessSink<Sink> weightless{sink, *m_pCore, m_bSkipWeightless, m_lWeightless, kept};
    fnEnumerate(weightless);
}

// Computes the logarithms of the PRIME_NUM primes once, in table order, so that entry k is the
// weight of the k-th residue from a peptide's end.
CDigestSimulator::CDigestSimulator()
{
    GuardErr(kClass, "CDigestSimulator", "", kUnknown, [&] {
        m_pCore.reset(new CDigestCore);
        m_vlfLogPrime.reserve(PRIME_NUM);
        for (size_t i = 0; i < PRIME_NUM; ++i)
            m_vlfLogPrime.push_back(std::log(static_cast<double>(nPrime[i])));
    });
}

// Defined here because deleting the core needs CDigestCore as a complete type.
CDigestSimulator::~CDigestSimulator() = default;

// Both bounds are inclusive, and a lower bound above the upper one keeps nothing.
CKeptMasses CDigestSimulator::_Kept() const { return CKeptMasses{m_tKeptLo, m_tKeptHi}; }

// The three plain specific forms differ only in their name and target.
void CDigestSimulator::_DigestInfo(const char *szMethod, const std::string &strProteinSQ, const CEnzyme &enzyme,
                                   const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg,
                                   const CPepFilter *pFilter, std::vector<_PEP_INFO> &vPep, uint32_t tPosBase)
{
    GuardErr(
        kClass, szMethod, "", kUnknown, [&](CErrInfo &err) { err.Append("strProteinSQ = " + strProteinSQ); },
        [&] {
            // DigestPros passes m_vSubPeptides itself as vPep, so clearing it here makes each call
            // replace the last result. The other two forms append to the caller's vector and leave
            // this list empty.
            m_vSubPeptides.clear();
            m_pCore->Prepare(strProteinSQ, &enzyme, calc, bMono);
            CInfoSink sink{vPep, tPosBase};
            const CDigestWindow w = CDigestWindow::From(pFilter, false, false);
            // No methionine step and no kept range: these forms ignore the bounds behind _Kept().
            _Enumerate(sink, [&](auto &s) { m_pCore->Specific(w, tMaxMissClvg, false, s); }, CKeptMasses());
        });
}

void CDigestSimulator::DigestPros(const std::string &strProteinSQ, const CEnzyme &enzyme, const CPepCalcFunc &calc,
                                  bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter)
{
    // With base 0, the positions are offsets within the protein.
    _DigestInfo("DigestPros", strProteinSQ, enzyme, calc, bMono, tMaxMissClvg, pFilter, m_vSubPeptides, 0);
}

void CDigestSimulator::DigestPros1(const std::string &strProteinSQ, const CEnzyme &enzyme, const CPepCalcFunc &calc,
                                   bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                                   std::vector<_PEP_INFO> &vPep, uint32_t tPosBase)
{
    _DigestInfo("DigestPros1", strProteinSQ, enzyme, calc, bMono, tMaxMissClvg, pFilter, vPep, tPosBase);
}

void CDigestSimulator::DigestPros2(const std::string &strProteinSQ, const CEnzyme &enzyme, const CPepCalcFunc &calc,
                                   bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                                   std::vector<_PEP_INFO> &vPep, uint32_t tPosBase)
{
    _DigestInfo("DigestPros2", strProteinSQ, enzyme, calc, bMono, tMaxMissClvg, pFilter, vPep, tPosBase);
}

namespace {

// Context of the routines that fill extended or tagged records.
template <class Vec> auto ExContext(uint32_t tProID, const std::string &strProteinSQ, const Vec &vPep)
{
    // Holds references, so it may not outlive the call that made it. The size is read when the
    // lambda runs, and thus includes records appended before the failure.
    return [tProID, &strProteinSQ, &vPep](CErrInfo &err) {
        err.Append(ErrNum("tProID = ", tProID));
        err.Append("strProteinSQ = " + strProteinSQ);
        err.Append(ErrNum("m_vsDat.size() = ", static_cast<long long>(vPep.size())));
    };
}

} // namespace

void CDigestSimulator::DigestPros2(const std::string &strProteinSQ, const CEnzyme &enzyme, const CPepCalcFunc &calc,
                                   bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                                   std::vector<_PEP_INFO_EX> &vPep, uint32_t tPosBase, uint32_t tProID,
                                   uint32_t tDatNum)
{
    GuardErr(kClass, "DigestPros2", "", kUnknown, ExContext(tProID, strProteinSQ, vPep), [&] {
        m_vSubPeptides.clear();
        m_pCore->Prepare(strProteinSQ, &enzyme, calc, bMono);
        CExSink sink{vPep, tPosBase, tProID, tDatNum, _Kept()};
        // Narrowing lets the core reject most unwanted masses before the sink has to round them;
        // the result is the same as with the filter's window alone.
        const CDigestWindow w = _Kept().Narrow(CDigestWindow::From(pFilter, false, false));
        // The true asks for the methionine step: a protein starting with 'M' also yields its
        // leading peptides from the second residue on.
        _Enumerate(sink, [&](auto &s) { m_pCore->Specific(w, tMaxMissClvg, true, s); }, _Kept());
    });
}

void CDigestSimulator::DigestPros2(const std::string &strProteinSQ, const CEnzyme &enzyme, const CPepCalcFunc &calc,
                                   bool bMono, uint32_t tMaxMissClvg, const CPepFilter *pFilter,
                                   std::vector<_PEP_INFO_EX_TAG> &vPep, uint32_t tPosBase, uint32_t tProID,
                                   uint32_t tDatNum)
{
    GuardErr(kClass, "DigestPros2", "", kUnknown, ExContext(tProID, strProteinSQ, vPep), [&] {
        m_vSubPeptides.clear();
        m_pCore->Prepare(strProteinSQ, &enzyme, calc, bMono);
        // Reads residues straight from strProteinSQ, the string Prepare was given, so the offsets
        // a and b mean the same in both. A new sink per call keeps a running sum from reaching
        // another protein.
        CTagSink sink{vPep, tPosBase, tProID, tDatNum, strProteinSQ.data(), m_vlfLogPrime.data(), _Kept()};
        const CDigestWindow w = _Kept().Narrow(CDigestWindow::From(pFilter, false, false));
        _Enumerate(sink, [&](auto &s) { m_pCore->Specific(w, tMaxMissClvg, true, s); }, _Kept());
    });
}

void CDigestSimulator::SemiDigestPros1(const std::string &strProteinSQ, const CEnzyme &enzyme,
                                       const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg,
                                       const CPepFilter *pFilter, std::vector<_PEP_INFO> &vPep, uint32_t tPosBase)
{
    GuardErr(
        kClass, "SemiDigestPros1", "", kUnknown,
        [&](CErrInfo &err) {
            err.Append("strProteinSQ = " + strProteinSQ);
            err.Append(ErrNum("m_vsDat.size() = ", static_cast<long long>(vPep.size())));
        },
        [&] {
            m_vSubPeptides.clear();
            // Checked inside the guard and before anything is appended, so a null filter leaves
            // vPep as it was.
            RequireFilter(pFilter, "SemiDigestPros1");
            m_pCore->Prepare(strProteinSQ, &enzyme, calc, bMono);
            CInfoSink sink{vPep, tPosBase};
            const CDigestWindow w = CDigestWindow::From(pFilter, false, false);
            _Enumerate(sink, [&](auto &s) { m_pCore->Semi(w, tMaxMissClvg, s); }, CKeptMasses());
        });
}

void CDigestSimulator::SemiDigestPros1(const std::string &strProteinSQ, const CEnzyme &enzyme,
                                       const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg,
                                       const CPepFilter *pFilter, std::vector<_PEP_INFO_EX> &vPep, uint32_t tPosBase,
                                       uint32_t tProID, uint32_t tDatNum)
{
    GuardErr(kClass, "SemiDigestPros1", "", kUnknown, ExContext(tProID, strProteinSQ, vPep), [&] {
        m_vSubPeptides.clear();
        RequireFilter(pFilter, "SemiDigestPros1");
        m_pCore->Prepare(strProteinSQ, &enzyme, calc, bMono);
        CExSink sink{vPep, tPosBase, tProID, tDatNum, _Kept()};
        const CDigestWindow w = _Kept().Narrow(CDigestWindow::From(pFilter, false, false));
        _Enumerate(sink, [&](auto &s) { m_pCore->Semi(w, tMaxMissClvg, s); }, _Kept());
    });
}

void CDigestSimulator::SemiDigestPros1(const std::string &strProteinSQ, const CEnzyme &enzyme,
                                       const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg,
                                       const CPepFilter *pFilter, std::vector<_PEP_INFO_EX_TAG> &vPep,
                                       uint32_t tPosBase, uint32_t tProID, uint32_t tDatNum)
{
    GuardErr(kClass, "SemiDigestPros1", "", kUnknown, ExContext(tProID, strProteinSQ, vPep), [&] {
        m_vSubPeptides.clear();
        RequireFilter(pFilter, "SemiDigestPros1");
        m_pCore->Prepare(strProteinSQ, &enzyme, calc, bMono);
        CTagSink sink{vPep, tPosBase, tProID, tDatNum, strProteinSQ.data(), m_vlfLogPrime.data(), _Kept()};
        // Here a peptide weighing exactly the filter's maximum is left out, while the two untagged
        // forms above include it. The maximum length is included in all three.
        const CDigestWindow w = _Kept().Narrow(CDigestWindow::From(pFilter, false, true));
        _Enumerate(sink, [&](auto &s) { m_pCore->Semi(w, tMaxMissClvg, s); }, _Kept());
    });
}

void CDigestSimulator::NoneEnzymeDigestPros1(const std::string &strProteinSQ, const CPepCalcFunc &calc, bool bMono,
                                             uint32_t /*tMaxMissClvg*/, const CPepFilter *pFilter,
                                             std::vector<_PEP_INFO_EX_TAG> &vPep, uint32_t tPosBase,
                                             uint32_t tProID, uint32_t tDatNum)
{
    GuardErr(kClass, "NoneEnzymeDigestPros1", "", kUnknown, ExContext(tProID, strProteinSQ, vPep), [&] {
        m_vSubPeptides.clear();
        RequireFilter(pFilter, "NoneEnzymeDigestPros1");
        // Without an enzyme there are no cuts, so every record gets 0 missed cleavages and the
        // limit passed in goes unused.
        m_pCore->Prepare(strProteinSQ, nullptr, calc, bMono);
        CTagSink sink{vPep, tPosBase, tProID, tDatNum, strProteinSQ.data(), m_vlfLogPrime.data(), _Kept()};
        // Both maxima are exclusive here: a filter with maximum length 100 yields peptides of at
        // most 99 residues.
        const CDigestWindow w = _Kept().Narrow(CDigestWindow::From(pFilter, true, true));
        _Enumerate(sink, [&](auto &s) { m_pCore->NoneEnzyme(w, s); }, _Kept());
    });
}

// Adds to vtCounts without clearing it, so calls for several proteins build up one histogram. The
// caller sizes it to reach the heaviest accepted mass, otherwise the sink fails on the bin.
void CDigestSimulator::ComputePepNumAtEachMassBin(const std::string &strProteinSQ, const CEnzyme &enzyme,
                                                  const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg,
                                                  const CPepFilter *pFilter, std::vector<uint32_t> &vtCounts,
                                                  uint32_t tBinShift)
{
    const char *szMethod = "ComputePepNumAtEachMassBin";
    GuardErr(kClass, szMethod, "", kUnknown, [&] {
        m_vSubPeptides.clear();
        RequireFilter(pFilter, szMethod);
        m_pCore->Prepare(strProteinSQ, &enzyme, calc, bMono);
        // Bin 0 starts at the filter's minimum mass. The window admits nothing lighter, so the
        // scaled distance cannot be negative.
        CCountSink sink{vtCounts, pFilter->GetMinPepMass(), tBinShift, szMethod, m_pvtRecordBins, m_tRecordBinOrigin,
                        m_tRecordBinShift};
        // Not narrowed by _Kept(): a count covers the filter's whole mass range even when the
        // generating calls keep only a part of it.
        const CDigestWindow w = CDigestWindow::From(pFilter, false, false);
        // The methionine step is on, as in the extended and tagged DigestPros2, so that the counts
        // match their records. Weightless peptides met here are added to m_lWeightless too.
        _Enumerate(sink, [&](auto &s) { m_pCore->Specific(w, tMaxMissClvg, true, s); }, CKeptMasses());
    });
}

void CDigestSimulator::ComputeSemiPepNumAtEachMassBin(const std::string &strProteinSQ, const CEnzyme &enzyme,
                                                      const CPepCalcFunc &calc, bool bMono, uint32_t tMaxMissClvg,
                                                      const CPepFilter *pFilter, std::vector<uint32_t> &vtCounts,
                                                      uint32_t tBinShift)
{
    const char *szMethod = "ComputeSemiPepNumAtEachMassBin";
    GuardErr(kClass, szMethod, "", kUnknown, [&] {
        m_vSubPeptides.clear();
        RequireFilter(pFilter, szMethod);
        m_pCore->Prepare(strProteinSQ, &enzyme, calc, bMono);
        CCountSink sink{vtCounts, pFilter->GetMinPepMass(), tBinShift, szMethod, m_pvtRecordBins, m_tRecordBinOrigin,
                        m_tRecordBinShift};
        // The open maximum mass is that of the tagged SemiDigestPros1, whose records these counts
        // describe.
        const CDigestWindow w = CDigestWindow::From(pFilter, false, true);
        _Enumerate(sink, [&](auto &s) { m_pCore->Semi(w, tMaxMissClvg, s); }, CKeptMasses());
    });
}

void CDigestSimulator::ComputeNoneEnzymeAtEachMassBin(const std::string &strProteinSQ, const CPepCalcFunc &calc,
                                                      bool bMono, uint32_t /*tMaxMissClvg*/,
                                                      const CPepFilter *pFilter, std::vector<uint32_t> &vtCounts,
                                                      uint32_t tBinShift)
{
    const char *szMethod = "ComputeNoneEnzymeAtEachMassBin";
    GuardErr(
        kClass, szMethod, "", kUnknown, [&](CErrInfo &err) { err.Append("strProteinSQ = " + strProteinSQ); },
        [&] {
            m_vSubPeptides.clear();
            RequireFilter(pFilter, szMethod);
            m_pCore->Prepare(strProteinSQ, nullptr, calc, bMono);
            CCountSink sink{vtCounts, pFilter->GetMinPepMass(), tBinShift, szMethod, m_pvtRecordBins, m_tRecordBinOrigin,
                        m_tRecordBinShift};
            // Length and mass maxima are both open, as in NoneEnzymeDigestPros1; closing either
            // would count peptides that routine does not produce.
            const CDigestWindow w = CDigestWindow::From(pFilter, true, true);
            _Enumerate(sink, [&](auto &s) { m_pCore->NoneEnzyme(w, s); }, CKeptMasses());
        });
}

} // namespace PeptideIndex
