// Compares every digestion routine with a plain reference that decides, for every
// residue range of a protein, whether it is a peptide of the mode.

#include <peptideindex/digest/DigestSimulator.h>
#include "DigestTestUtil.h"
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

using namespace PeptideIndex;
using proteomics_sdk::CEnzyme;
using DigestTest::Rec;
using DigestTest::Sorted;
using DigestTest::ToRecs;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kProteins = 60;
#else
const int kProteins = 400;
#endif

// SPECIFIC wants both ends enzymatic, SEMI one of them, and NONE takes every range without an
// enzyme. SPECIFIC_MET adds to SPECIFIC the peptides that start at position 1 when the first
// residue is M.
enum Kind { SPECIFIC, SPECIFIC_MET, SEMI, NONE };

struct Window {
    bool bAll = true;
    uint32_t tMinLen = 0, tMaxLen = 0;
    bool bLenOpen = false;
    double lfMinMass = 0, lfMaxMass = 0;
    bool bMassOpen = false;

    bool Passes(size_t L, double M) const
    {
        if (bAll)
            return true;
        // With minimum and maximum length both 5, the closed reading passes L = 5, while the open
        // one asks for 5 <= L < 5 and passes nothing. A minimum above the maximum likewise gives
        // an empty window, not an error.
        bool bLen = L >= tMinLen && (bLenOpen ? L < tMaxLen : L <= tMaxLen);
        bool bMass = M >= lfMinMass && (bMassOpen ? M < lfMaxMass : M <= lfMaxMass);
        return bLen && bMass;
    }
};

Window WindowOf(const CPepFilter *pFilter, bool bLenOpen, bool bMassOpen)
{
    Window w;
    if (!pFilter)
        return w;
    w.bAll = false;
    w.tMinLen = pFilter->GetMinPepLength();
    w.tMaxLen = pFilter->GetMaxPepLength();
    w.lfMinMass = pFilter->GetMinPepMass();
    w.lfMaxMass = pFilter->GetMaxPepMass();
    w.bLenOpen = bLenOpen;
    w.bMassOpen = bMassOpen;
    return w;
}

// W has one entry more than s and starts with 0, so the mass of [a, b) is W[b] - W[a] with no
// special case at either end of the protein.
struct Protein {
    std::string s;
    std::vector<double> W; // W[i]: mass of s[0 .. i-1]
};

Protein Weigh(const std::string &s, const CPepCalcFunc &calc, bool bMono)
{
    Protein p{s, {0.0}};
    for (char c : s)
        p.W.push_back(p.W.back() + calc.GetfAAMass(c, bMono));
    return p;
}

// All [a, b) of the mode with their missed cleavages, before any window.
struct Span {
    size_t a, b, tMiss;
};

// Tries all ranges [a, b) against the cut positions, where cut[x] is the boundary before residue x
// and x runs from 0 to n. For AKPRG, cleaved at K and R but not before P, the K is blocked and R
// sets cut[4]: the specific spans are [0, 4) and [4, 5) with no missed cleavage and [0, 5) with
// one. pEnz may be null for NONE alone.
std::vector<Span> ReferenceSpans(const std::string &s, const CEnzyme *pEnz, Kind kind, size_t tMaxMiss)
{
    const size_t n = s.size();
    auto cleave = [&](size_t i) { return pEnz->m_strCleave.find(s[i]) != std::string::npos; };
    std::vector<bool> cut(n + 1, false);
    if (pEnz) {
        for (size_t i = 0; i < n; ++i) {
            // The last residue has no successor, so it is never blocked. The residue tested is the
            // following one for both enzyme senses, even when the cut falls before the cleavage
            // residue.
            bool bBlocked = i + 1 < n && pEnz->m_strNotCleave.find(s[i + 1]) != std::string::npos;
            if (cleave(i) && !bBlocked)
                cut[pEnz->m_bNTerm ? i : i + 1] = true;
        }
    }
    std::vector<size_t> upTo(n + 1, 0); // cuts at positions <= x
    for (size_t x = 0; x <= n; ++x)
        upTo[x] = (x ? upTo[x - 1] : 0) + cut[x];
    std::vector<Span> out;
    for (size_t b = 1; b <= n; ++b) {
        for (size_t a = 0; a < b; ++a) {
            // Cuts at the two ends are not missed ones: in AKPRG, [0, 5) gives upTo[4] - upTo[0] =
            // 1 and [4, 5) gives upTo[4] - upTo[4] = 0. Since a <= b - 1, the difference cannot go
            // below zero.
            const size_t tMiss = upTo[b - 1] - upTo[a]; // cuts strictly inside
            bool bOk = false;
            if (kind == SPECIFIC || kind == SPECIFIC_MET)
                bOk = (a == 0 || cut[a]) && (b == n || cut[b]);
            else if (kind == SEMI && !pEnz->m_bNTerm)
                bOk = cleave(b - 1) ? cut[b] : (a == 0 || cut[a]);
            else if (kind == SEMI)
                bOk = a == 0 || (cleave(a) ? cut[a] : (b == n || cut[b]));
            if (kind == NONE)
                out.push_back({a, b, 0});
            else if (bOk && tMiss <= tMaxMiss)
                out.push_back({a, b, tMiss});
        }
    }
    if (kind == SPECIFIC_MET && n > 0 && s[0] == 'M') {
        // The copies are collected apart because growing out inside the loop over it would
        // invalidate its iterators. Each keeps the missed cleavages of its span from 0. If the
        // enzyme cuts after M and one miss is allowed, MAK therefore has [1, 3) twice, with 0 and
        // with 1 missed cleavage, and both are expected.
        std::vector<Span> met;
        for (const Span &sp : out)
            if (sp.a == 0 && sp.b > 1)
                met.push_back({1, sp.b, sp.tMiss});
        out.insert(out.end(), met.begin(), met.end());
    }
    return out;
}

// Runs backwards from the peptide's last residue over at most 100 residues, so nPrime[0] goes with
// the end. A adds nothing: AK gives 10 * log(nPrime[0]).
double Tag(const std::string &s, size_t a, size_t b)
{
    double lf = 0.0;
    for (size_t k = 0; k < b - a && k < 100; ++k)
        lf += std::log(static_cast<double>(nPrime[k])) * (static_cast<int>(s[b - 1 - k]) - 'A');
    return lf;
}

struct Ids {
    uint32_t tBase, tProID, tDatNum;
};

std::vector<Rec> Reference(const Protein &p, const CEnzyme *pEnz, Kind kind, size_t tMaxMiss, const Window &w,
                           const Ids &ids, bool bEx, bool bTag)
{
    std::vector<Rec> out;
    for (const Span &sp : ReferenceSpans(p.s, pEnz, kind, tMaxMiss)) {
        double M = p.W[sp.b] - p.W[sp.a];
        if (!w.Passes(sp.b - sp.a, M))
            continue;
        Rec r{};
        // Rounds to the nearest 1/100000: 71.037109375 becomes 7103711.4375 and then 7103711. The
        // step through 64 bits matters for long unfiltered peptides: above about 42949.67 the
        // value no longer fits 32 bits and wraps, where a direct conversion from floating point
        // would be undefined.
        r.tMass = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<long double>(M) * 100000.0L + 0.5L));
        r.tPos = ids.tBase + static_cast<uint32_t>(sp.a);
        r.cLen = static_cast<uint8_t>(sp.b - sp.a);
        r.cMiss = static_cast<uint8_t>(sp.tMiss);
        if (bEx) {
            r.tProID = ids.tProID;
            r.cDatNum = static_cast<uint8_t>(ids.tDatNum);
        }
        if (bTag)
            r.lfTag = Tag(p.s, sp.a, sp.b);
        out.push_back(r);
    }
    return Sorted(out);
}

std::string RandomProtein(std::mt19937 &rng)
{
    static const std::string kLetters = "ACDEFGHIKLMNPQRSTVWYKKRRPPDDXBJak";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kLetters.size()) - 1);
    int r = std::uniform_int_distribution<int>(0, 9)(rng);
    size_t n = r < 3 ? rng() % 40 : r < 9 ? 40 + rng() % 160 : 200 + rng() % 200;
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += kLetters[pick(rng)];
    if (n > 0 && rng() % 2)
        s[0] = 'M';
    else if (n > 1 && rng() % 4 == 0)
        s.replace(0, 2, "KP"); // a blocked cleavage residue first: the protein start still starts peptides
    return s;
}

std::string WriteNegativeIni(const suitetest::CScratchDir &dir)
{
    // A negative J lets the prefix masses fall, so a longer range can weigh less than one inside
    // it. A routine that stopped extending a peptide at the first mass above the maximum would
    // lose records here.
    return dir.Write("negative_aa.ini", "[aa]\ntotal=1\nname1=J\nJ=_ _ -60.5 -61.5 0\n");
}

// Filters of several shapes; the last one's bounds are masses of peptides of p, so
// candidates sit exactly on both limits.
std::vector<CPepFilter> Filters(const Protein &p, std::mt19937 &rng)
{
    std::vector<CPepFilter> v(5);
    v[1].SetMinPepLength(6);
    v[1].SetMaxPepLength(20);
    v[1].SetMinPepMass(800);
    v[1].SetMaxPepMass(1500);
    v[2].SetMinPepLength(30); // minimum above maximum
    v[2].SetMaxPepLength(10);
    v[2].SetMinPepMass(2000);
    v[2].SetMaxPepMass(1000);
    v[3].SetMinPepLength(5);
    v[3].SetMaxPepLength(5);
    std::vector<double> vMass;
    // The size test keeps the modulus below at 1 or more, and b is clipped to the protein's end.
    // If fewer than two masses fall in range, v[4] stays as constructed.
    for (int t = 0; t < 20 && p.s.size() >= 4; ++t) {
        size_t a = rng() % (p.s.size() - 3), L = 4 + rng() % 30;
        size_t b = std::min(p.s.size(), a + L);
        double M = p.W[b] - p.W[a];
        if (M >= 400.0 && M <= 10000.0)
            vMass.push_back(M);
    }
    if (vMass.size() >= 2) {
        std::sort(vMass.begin(), vMass.end());
        v[4].SetMinPepMass(vMass.front());
        v[4].SetMaxPepMass(vMass.back());
    }
    return v;
}

class DigestBruteForce : public ::testing::Test {
protected:
    std::vector<CEnzyme> m_vEnzymes = {
        CEnzyme("Trypsin", "KR", "P", false), CEnzyme("TrypsinNoP", "KR", "", false),
        CEnzyme("Met", "Ma", "X", false),     CEnzyme("Asp-N", "DB", "", true),
        CEnzyme("Lys-N", "K", "P", true),     CEnzyme("Met-N", "M", "", true),
    };
};

} // namespace

TEST_F(DigestBruteForce, EveryRoutineMatchesTheReference)
{
    std::mt19937 rng(20240607);
    CPepCalcFunc calcBuiltIn;
    suitetest::CScratchDir dir;
    CPepCalcFunc calcNegative(WriteNegativeIni(dir));
    // Without this check, a table that did not take up the J entry would quietly turn the
    // negative-mass rounds into ordinary ones.
    ASSERT_LT(calcNegative.GetfAAMass('J', true), 0.0);
    // The longest protein has 399 residues, so 1000 missed cleavages amount to no limit.
    const size_t kMiss[] = {0, 1, 3, 1000};
    CDigestSimulator sim;
    size_t tRecords = 0;

    for (int t = 0; t < kProteins; ++t) {
        const std::string s = RandomProtein(rng);
        const bool bNegative = t % 5 == 4;
        const CPepCalcFunc &calc = bNegative ? calcNegative : calcBuiltIn;
        const bool bMono = rng() % 2;
        const Protein p = Weigh(s, calc, bMono);
        const std::vector<CPepFilter> vFilters = Filters(p, rng);
        const Ids ids{static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng() % 100000),
                      static_cast<uint32_t>(rng() % 600)};

        for (const CEnzyme &enz : m_vEnzymes) {
            const size_t tMaxMiss = kMiss[rng() % 4];
            const uint32_t tMiss32 = static_cast<uint32_t>(tMaxMiss);
            // The unfiltered run only with non-negative masses (the reference rounds masses >= 0).
            const int nFilter = static_cast<int>(rng() % (vFilters.size() + (bNegative ? 0 : 1)));
            const CPepFilter *pF = nFilter < static_cast<int>(vFilters.size()) ? &vFilters[nFilter] : nullptr;
            // The semi-specific routines need a filter, so they get the first one when the
            // specific forms run without.
            const CPepFilter &f = pF ? *pF : vFilters[0];
            SCOPED_TRACE("protein " + s + " enzyme " + enz.m_strName + " filter " + std::to_string(nFilter) +
                         " miss " + std::to_string(tMaxMiss) + " mono " + std::to_string(bMono) + " negative " +
                         std::to_string(bNegative));

            // Specific forms.
            std::vector<_PEP_INFO> vInfo;
            sim.DigestPros1(s, enz, calc, bMono, tMiss32, pF, vInfo, ids.tBase);
            std::vector<Rec> ref = Reference(p, &enz, SPECIFIC, tMaxMiss, WindowOf(pF, false, false), ids, false, false);
            EXPECT_EQ(Sorted(ToRecs(vInfo)), ref);
            std::vector<_PEP_INFO> vInfo2;
            sim.DigestPros2(s, enz, calc, bMono, tMiss32, pF, vInfo2, ids.tBase);
            // Compared unsorted: DigestPros2 must give the same records as DigestPros1 in the same
            // order.
            EXPECT_EQ(ToRecs(vInfo2), ToRecs(vInfo));
            sim.DigestPros(s, enz, calc, bMono, tMiss32, pF);
            // No EmptyContent call comes between the rounds, so the sizes agree only if DigestPros
            // replaces what the previous round left in the member vector.
            EXPECT_EQ(sim.GetvSubPeptides().size(), vInfo.size());

            std::vector<_PEP_INFO_EX> vEx;
            sim.DigestPros2(s, enz, calc, bMono, tMiss32, pF, vEx, ids.tBase, ids.tProID, ids.tDatNum);
            EXPECT_EQ(Sorted(ToRecs(vEx)),
                      Reference(p, &enz, SPECIFIC_MET, tMaxMiss, WindowOf(pF, false, false), ids, true, false));
            std::vector<_PEP_INFO_EX_TAG> vTag;
            sim.DigestPros2(s, enz, calc, bMono, tMiss32, pF, vTag, ids.tBase, ids.tProID, ids.tDatNum);
            EXPECT_EQ(Sorted(ToRecs(vTag)),
                      Reference(p, &enz, SPECIFIC_MET, tMaxMiss, WindowOf(pF, false, false), ids, true, true));

            // Semi-specific: closed mass window, tagged form half-open.
            std::vector<_PEP_INFO> vSemiInfo;
            sim.SemiDigestPros1(s, enz, calc, bMono, tMiss32, &f, vSemiInfo, ids.tBase);
            EXPECT_EQ(Sorted(ToRecs(vSemiInfo)),
                      Reference(p, &enz, SEMI, tMaxMiss, WindowOf(&f, false, false), ids, false, false));
            std::vector<_PEP_INFO_EX> vSemiEx;
            sim.SemiDigestPros1(s, enz, calc, bMono, tMiss32, &f, vSemiEx, ids.tBase, ids.tProID, ids.tDatNum);
            EXPECT_EQ(Sorted(ToRecs(vSemiEx)),
                      Reference(p, &enz, SEMI, tMaxMiss, WindowOf(&f, false, false), ids, true, false));
            std::vector<_PEP_INFO_EX_TAG> vSemiTag;
            sim.SemiDigestPros1(s, enz, calc, bMono, tMiss32, &f, vSemiTag, ids.tBase, ids.tProID, ids.tDatNum);
            EXPECT_EQ(Sorted(ToRecs(vSemiTag)),
                      Reference(p, &enz, SEMI, tMaxMiss, WindowOf(&f, false, true), ids, true, true));
            tRecords += vInfo.size() + vEx.size() + vSemiEx.size() + vSemiTag.size();

            // Every fully specific peptide is also a semi-specific one, for both enzyme senses.
            std::set<std::pair<size_t, size_t>> setSemi;
            // This holds the reference's own two rules against each other, without the simulator;
            // a slip in either blocked-residue branch could show up here.
            for (const Span &sp : ReferenceSpans(s, &enz, SEMI, tMaxMiss))
                setSemi.emplace(sp.a, sp.b);
            for (const Span &sp : ReferenceSpans(s, &enz, SPECIFIC, tMaxMiss))
                EXPECT_TRUE(setSemi.count({sp.a, sp.b})) << "specific [" << sp.a << ", " << sp.b << ") not semi-specific";
        }

        // Non-specific, once per filter shape.
        for (const CPepFilter &f : vFilters) {
            std::vector<_PEP_INFO_EX_TAG> vNone;
            // The limit of 3 must have no effect: the reference expects all ranges inside the
            // window, each with cMiss 0.
            sim.NoneEnzymeDigestPros1(s, calc, bMono, 3, &f, vNone, ids.tBase, ids.tProID, ids.tDatNum);
            EXPECT_EQ(Sorted(ToRecs(vNone)), Reference(p, nullptr, NONE, 0, WindowOf(&f, true, true), ids, true, true))
                << "protein " << s;
            tRecords += vNone.size();
        }
        if (HasFailure())
            break;
    }
    EXPECT_GT(tRecords, 1000u); // the filters let real work through
}
