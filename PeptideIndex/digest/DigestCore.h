#ifndef PEPTIDEINDEX_DIGESTCORE_H
#define PEPTIDEINDEX_DIGESTCORE_H

// Internal to CDigestSimulator: the three enumerations, each templated on a sink
// that receives every accepted candidate [a, b) with its mass and missed
// cleavages. Generating and counting share them, so counts equal records.

#include <peptideindex/common/Enzyme.h>
#include <peptideindex/common/MassUnit.h>
#include <peptideindex/chemistry/PepCalcFunc.h>
#include <peptideindex/chemistry/PepFilter.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PeptideIndex {

// Acceptance window of one routine, length bounds closed after conversion.
struct CDigestWindow {
    bool m_bAll = true; // no filter: every candidate passes
    size_t m_tMinLen = 1;
    size_t m_tMaxLen = SIZE_MAX;
    double m_lfMinMass = 0.0;
    double m_lfMaxMass = 0.0;
    bool m_bMaxMassOpen = false;

    bool MinMassOK(double lf) const { return lf >= m_lfMinMass; }
    bool MaxMassOK(double lf) const { return m_bMaxMassOpen ? lf < m_lfMaxMass : lf <= m_lfMaxMass; }
    bool MassOK(double lf) const { return m_bAll || (MinMassOK(lf) && MaxMassOK(lf)); }

    // bMaxLenOpen: the filter's maximum length itself is excluded.
    static CDigestWindow From(const CPepFilter *pFilter, bool bMaxLenOpen, bool bMaxMassOpen);
};

// The integer record masses a generating routine keeps (tLo..tHi, both inclusive):
// a builder's pass over part of a range.
struct CKeptMasses {
    uint32_t m_tLo = 0;
    uint32_t m_tHi = UINT32_MAX;

    bool Holds(uint32_t tMass) const { return tMass >= m_tLo && tMass <= m_tHi; }
    // w no wider than the masses whose records can be kept: a record of integer mass t
    // weighs (t - 0.5) / MASS_MULTIPLIER up to below (t + 0.5) / MASS_MULTIPLIER, so a
    // unit of slack each side keeps every one (the sink then checks the integer mass).
    CDigestWindow Narrow(CDigestWindow w) const;
};

// (M - lfOrigin) * MASS_MULTIPLIER + 0.5 formed in extended precision and truncated toward zero.
int64_t ScaledMassSlow(double lfMass, double lfOrigin);

// The same value; a double evaluation is within 3e-6 of the extended one for masses
// below 40000 Da, so it decides unless the value lies that close to an integer
// (x87 arithmetic and its conversions cost more than the whole candidate test).
inline int64_t ScaledMass(double lfMass, double lfOrigin)
{
    const double x = (lfMass - lfOrigin) * static_cast<double>(proteomics_sdk::MASS_MULTIPLIER) + 0.5;
    if (x >= 0.0 && x < 4.0e9) {
        const int64_t t = static_cast<int64_t>(x);
        const double f = x - static_cast<double>(t);
        if (f > 1e-5 && f < 1.0 - 1e-5)
            return t;
    }
    return ScaledMassSlow(lfMass, lfOrigin);
}

// Integer mass of a residue sum: low 32 bits of ScaledMass from 0.
inline uint32_t RoundPepMass(double lfMass) { return static_cast<uint32_t>(ScaledMass(lfMass, 0.0)); }

class CDigestCore {
public:
    enum { CLASS_CLEAVE = 1, CLASS_BLOCK = 2, CLASS_WEIGHTLESS = 4 };

    // Weighs the protein into prefix masses and lists the enzyme's cuts
    // (pEnzyme null: no cuts).
    void Prepare(const std::string &strSQ, const proteomics_sdk::CEnzyme *pEnzyme, const CPepCalcFunc &calc,
                 bool bMono);

    template <class Sink> void Specific(const CDigestWindow &w, size_t tMaxMiss, bool bMetStep, Sink &sink);
    template <class Sink> void Semi(const CDigestWindow &w, size_t tMaxMiss, Sink &sink);
    template <class Sink> void NoneEnzyme(const CDigestWindow &w, Sink &sink);

    // Whether the prepared protein holds a residue that weighs 0 (a table's U
    // or J); only then may a peptide of it hold one.
    bool HasWeightless() const { return m_bWeightless; }
    // Whether s[a .. b-1] holds one; only after a Prepare that found one.
    bool HoldsWeightless(size_t a, size_t b) const { return m_vtWeightless[b] != m_vtWeightless[a]; }

    const char *m_pSQ = nullptr;
    size_t m_tLen = 0;

private:
    // Shrinks [aLo, aHi] (starts of peptides ending at b) to the starts whose mass can
    // pass; only valid when no residue mass is negative. Returns false when empty.
    bool _NarrowByMass(size_t b, const CDigestWindow &w, size_t &aLo, size_t &aHi) const;
    // Sets m_bWeightless from the classes the residues showed, and the counts it needs.
    void _CountWeightless(unsigned uClasses);
    bool _IsCleave(size_t i) const { return m_cClass[static_cast<unsigned char>(m_pSQ[i])] & CLASS_CLEAVE; }

    double m_lfMass[256] = {};
    unsigned char m_cClass[256];
    bool m_bNTerm = false;
    bool m_bMonotone = true; // every residue mass finite and >= 0
    bool m_bWeightless = false;
    std::vector<uint32_t> m_vtWeightless; // weightless residues in s[0 .. i-1], when there are any
    std::vector<double> m_vlfPrefix; // mass of s[0 .. i-1]
    std::vector<uint32_t> m_vtCut;   // enzyme cut positions, ascending, each once
    std::vector<uint32_t> m_vtList;  // scratch: cut list with protein ends, or semi start list
};

template <class Sink> void CDigestCore::Specific(const CDigestWindow &w, size_t tMaxMiss, bool bMetStep, Sink &sink)
{
    const size_t n = m_tLen;
    const double *W = m_vlfPrefix.data();
    // Protein start and end close peptides like cuts; each position once.
    std::vector<uint32_t> &P = m_vtList;
    P.clear();
    P.push_back(0);
    for (uint32_t c : m_vtCut)
        if (c != P.back())
            P.push_back(c);
    if (P.back() != n)
        P.push_back(static_cast<uint32_t>(n));

    for (size_t k = 1; k < P.size(); ++k) {
        const size_t b = P[k];
        for (size_t j = 0; j <= tMaxMiss && j < k; ++j) {
            const size_t a = P[k - 1 - j];
            const size_t L = b - a;
            if (L > w.m_tMaxLen)
                break; // longer with every further j
            if (L < w.m_tMinLen)
                continue;
            const double lf = W[b] - W[a];
            if (w.MassOK(lf))
                sink(a, b, lf, j);
        }
    }
    if (!bMetStep || n == 0 || m_pSQ[0] != 'M')
        return;
    // The same peptides without the initiator methionine (empty remainders skipped).
    for (size_t j = 0; j <= tMaxMiss && j + 1 < P.size(); ++j) {
        const size_t b = P[j + 1];
        if (b <= 1)
            continue;
        const size_t L = b - 1;
        if (L > w.m_tMaxLen)
            break;
        if (L < w.m_tMinLen)
            continue;
        const double lf = W[b] - W[1];
        if (w.MassOK(lf))
            sink(1, b, lf, j);
    }
}

// C-terminal enzyme: a peptide ending at a cut may start anywhere; one ending at a
// residue that is no cleavage residue must start at the protein start or a cut; one
// ending at a blocked cleavage residue is not produced. N-terminal enzyme: the
// mirror (a peptide starting at the protein start or a cut may end anywhere, one
// starting elsewhere must end at a cut or the protein end, none starts at a blocked
// cleavage residue other than the protein's first).
template <class Sink> void CDigestCore::Semi(const CDigestWindow &w, size_t tMaxMiss, Sink &sink)
{
    const size_t n = m_tLen;
    const double *W = m_vlfPrefix.data();
    const uint32_t *C = m_vtCut.data();
    const size_t nCut = m_vtCut.size();
    // Starts that are enzymatic by themselves.
    // The protein start is a start like any cut, for both enzyme senses.
    std::vector<uint32_t> &S = m_vtList;
    S.clear();
    S.push_back(0);
    S.insert(S.end(), m_vtCut.begin() + (!m_vtCut.empty() && m_vtCut[0] == 0), m_vtCut.end());

    size_t q = 0; // cuts before b
    size_t s = 0; // enzymatic starts before b
    for (size_t b = 1; b <= n; ++b) {
        while (q < nCut && C[q] < b)
            ++q;
        while (s < S.size() && S[s] < b)
            ++s;
        const bool bCutAtB = q < nCut && C[q] == b;
        bool bAnyStart; // else only enzymatic starts
        if (m_bNTerm) {
            bAnyStart = bCutAtB || b == n;
        } else {
            if (_IsCleave(b - 1) && !bCutAtB)
                continue; // blocked cleavage residue
            bAnyStart = bCutAtB;
        }

        if (!bAnyStart) {
            // Up to the next cut or enzymatic start the ends take the same starts, and a
            // mass grows with the end and with j: when the lightest candidate of the first
            // end is too heavy, or the heaviest of the last too light, skip them all.
            if (m_bMonotone && !w.m_bAll) {
                size_t bLast = m_bNTerm ? n - 1 : n; // N-terminal: the protein end takes any start
                if (q < nCut)
                    bLast = std::min<size_t>(bLast, C[q] - 1);
                if (s < S.size())
                    bLast = std::min<size_t>(bLast, S[s]);
                const size_t J = std::min(tMaxMiss, s - 1);
                if (!w.MaxMassOK(W[b] - W[S[s - 1]]) || !w.MinMassOK(W[bLast] - W[S[s - 1 - J]])) {
                    b = bLast;
                    continue;
                }
            }
            for (size_t j = 0; j <= tMaxMiss && j < s; ++j) {
                const size_t a = S[s - 1 - j];
                const size_t L = b - a;
                if (L > w.m_tMaxLen)
                    break;
                if (L < w.m_tMinLen)
                    continue;
                const double lf = W[b] - W[a];
                if (w.MassOK(lf))
                    sink(a, b, lf, j);
            }
            continue;
        }

        if (b < w.m_tMinLen)
            continue;
        size_t aHi = b - w.m_tMinLen;
        size_t aLo = b > w.m_tMaxLen ? b - w.m_tMaxLen : 0;
        if (q > tMaxMiss && C[q - 1 - tMaxMiss] > aLo)
            aLo = C[q - 1 - tMaxMiss]; // one more cut inside would exceed the limit
        if (aLo > aHi || !_NarrowByMass(b, w, aLo, aHi))
            continue;
        size_t p = q, tMiss = 0;
        for (size_t a = aHi + 1; a-- > aLo;) {
            while (p > 0 && C[p - 1] > a) {
                --p;
                ++tMiss;
            }
            // N-terminal mirror of the blocked end: no peptide starts at a blocked cleavage residue.
            if (m_bNTerm && a != 0 && _IsCleave(a) && !(p > 0 && C[p - 1] == a))
                continue;
            const double lf = W[b] - W[a];
            if (w.MassOK(lf))
                sink(a, b, lf, tMiss);
        }
    }
}

template <class Sink> void CDigestCore::NoneEnzyme(const CDigestWindow &w, Sink &sink)
{
    const size_t n = m_tLen;
    const double *W = m_vlfPrefix.data();
    for (size_t b = w.m_tMinLen; b <= n; ++b) {
        size_t aHi = b - w.m_tMinLen;
        size_t aLo = b > w.m_tMaxLen ? b - w.m_tMaxLen : 0;
        if (aLo > aHi || !_NarrowByMass(b, w, aLo, aHi))
            continue;
        for (size_t a = aHi + 1; a-- > aLo;) {
            const double lf = W[b] - W[a];
            if (w.MassOK(lf))
                sink(a, b, lf, 0);
        }
    }
}

} // namespace PeptideIndex

#endif
