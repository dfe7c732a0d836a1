#include <peptideindex/digest/DigestCore.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PeptideIndex {

namespace {

// The classes every byte but 'A' to 'Z' has in any table: weightless.
struct CByteClasses {
    unsigned char c[256];
    CByteClasses()
    {
        for (int i = 0; i < 256; ++i)
            c[i] = i >= 'A' && i <= 'Z' ? 0 : CDigestCore::CLASS_WEIGHTLESS;
    }
};
const CByteClasses kNonLetters;

} // namespace

CDigestWindow CDigestWindow::From(const CPepFilter *pFilter, bool bMaxLenOpen, bool bMaxMassOpen)
{
    CDigestWindow w;
    if (pFilter == nullptr)
        return w;
    w.m_bAll = false;
    w.m_tMinLen = pFilter->GetMinPepLength() > 1 ? pFilter->GetMinPepLength() : 1;
    w.m_tMaxLen = pFilter->GetMaxPepLength();
    if (bMaxLenOpen) {
        if (w.m_tMaxLen == 0)
            w.m_tMinLen = 1; // empty window: min 1 > max 0
        else
            --w.m_tMaxLen;
    }
    w.m_lfMinMass = pFilter->GetMinPepMass();
    w.m_lfMaxMass = pFilter->GetMaxPepMass();
    w.m_bMaxMassOpen = bMaxMassOpen;
    return w;
}

CDigestWindow CKeptMasses::Narrow(CDigestWindow w) const
{
    const double lfUnit = static_cast<double>(proteomics_sdk::MASS_MULTIPLIER);
    if (w.m_bAll && (m_tLo > 0 || m_tHi < UINT32_MAX)) { // no filter: only the kept masses bound it
        w.m_bAll = false;
        w.m_lfMinMass = -HUGE_VAL;
        w.m_lfMaxMass = HUGE_VAL;
    }
    if (m_tLo > 0)
        w.m_lfMinMass = std::max(w.m_lfMinMass, (static_cast<double>(m_tLo) - 1.0) / lfUnit);
    if (m_tHi < UINT32_MAX)
        w.m_lfMaxMass = std::min(w.m_lfMaxMass, (static_cast<double>(m_tHi) + 1.0) / lfUnit);
    return w;
}

int64_t ScaledMassSlow(double lfMass, double lfOrigin)
{
    const long double x =
        (static_cast<long double>(lfMass) - static_cast<long double>(lfOrigin)) *
            static_cast<long double>(proteomics_sdk::MASS_MULTIPLIER) +
        0.5L;
    // Only an unfiltered candidate can be negative or absurdly heavy; keep the cast defined.
    if (!(x > -9.2e18L && x < 9.2e18L))
        return 0;
    return static_cast<int64_t>(x);
}

void CDigestCore::Prepare(const std::string &strSQ, const proteomics_sdk::CEnzyme *pEnzyme, const CPepCalcFunc &calc,
                          bool bMono)
{
    m_pSQ = strSQ.data();
    m_tLen = strSQ.size();
    // Only letters weigh anything; the other 230 entries stay 0 from construction,
    // and are weightless in every table.
    std::memcpy(m_cClass, kNonLetters.c, sizeof m_cClass);
    m_bMonotone = true;
    for (int c = 'A'; c <= 'Z'; ++c) {
        const double lf = calc.GetfAAMass(static_cast<char>(c), bMono);
        m_lfMass[c] = lf;
        if (!(std::isfinite(lf) && lf >= 0.0))
            m_bMonotone = false;
        m_cClass[c] = lf == 0.0 ? CLASS_WEIGHTLESS : 0;
    }

    const size_t n = m_tLen;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(m_pSQ);
    m_vlfPrefix.resize(n + 1);
    double *W = m_vlfPrefix.data();
    W[0] = 0.0;
    m_vtCut.clear();
    m_bNTerm = false;
    m_bWeightless = false;
    // The running sum stays in a register (as W[i] it would go through memory at
    // every residue); the additions are the same, in the same order.
    double lfSum = 0.0;
    if (pEnzyme == nullptr) {
        unsigned uClasses = 0;
        for (size_t i = 0; i < n; ++i) {
            W[i + 1] = lfSum += m_lfMass[s[i]];
            uClasses |= m_cClass[s[i]];
        }
        _CountWeightless(uClasses);
        return;
    }
    m_bNTerm = pEnzyme->m_bNTerm;
    for (char c : pEnzyme->m_strCleave)
        m_cClass[static_cast<unsigned char>(c)] |= CLASS_CLEAVE;
    for (char c : pEnzyme->m_strNotCleave)
        m_cClass[static_cast<unsigned char>(c)] |= CLASS_BLOCK;
    if (n == 0)
        return;
    static_assert(CLASS_CLEAVE == 1 && CLASS_BLOCK == 2, "the cut test below reads the classes as bits");
    const uint32_t tShift = m_bNTerm ? 0 : 1;
    // One loop for the prefix masses and the cuts: the cut test fills the wait on
    // each addition. Branch-free: every position is written, and kept when it is a
    // cut (a cleavage residue not followed by a blocking one); cut residues are too
    // irregular for a branch to be predicted.
    m_vtCut.resize(n);
    uint32_t *pCut = m_vtCut.data();
    size_t nCut = 0;
    // Every class met, for the one test per protein of whether it holds a weightless residue.
    unsigned uClasses = m_cClass[s[n - 1]];
    for (size_t i = 0; i + 1 < n; ++i) {
        W[i + 1] = lfSum += m_lfMass[s[i]];
        pCut[nCut] = static_cast<uint32_t>(i) + tShift;
        uClasses |= m_cClass[s[i]];
        nCut += m_cClass[s[i]] & ~(m_cClass[s[i + 1]] >> 1) & 1u;
    }
    W[n] = lfSum + m_lfMass[s[n - 1]];
    pCut[nCut] = static_cast<uint32_t>(n - 1) + tShift;
    nCut += m_cClass[s[n - 1]] & CLASS_CLEAVE;
    m_vtCut.resize(nCut);
    _CountWeightless(uClasses);
}

void CDigestCore::_CountWeightless(unsigned uClasses)
{
    m_bWeightless = (uClasses & CLASS_WEIGHTLESS) != 0;
    if (!m_bWeightless)
        return;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(m_pSQ);
    m_vtWeightless.resize(m_tLen + 1);
    m_vtWeightless[0] = 0;
    for (size_t i = 0; i < m_tLen; ++i)
        m_vtWeightless[i + 1] = m_vtWeightless[i] + ((m_cClass[s[i]] & CLASS_WEIGHTLESS) != 0);
}

bool CDigestCore::_NarrowByMass(size_t b, const CDigestWindow &w, size_t &aLo, size_t &aHi) const
{
    if (w.m_bAll || !m_bMonotone)
        return true;
    // With no negative residue the mass W[b] - W[a] never grows with a.
    const double *W = m_vlfPrefix.data();
    const double lfEnd = W[b];
    size_t lo = aLo, hi = aHi + 1; // first a whose mass is not above the maximum
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (w.MaxMassOK(lfEnd - W[mid]))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo > aHi)
        return false;
    aLo = lo;
    hi = aHi + 1; // first a whose mass is below the minimum
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (w.MinMassOK(lfEnd - W[mid]))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == aLo)
        return false;
    aHi = lo - 1;
    return true;
}

} // namespace PeptideIndex
