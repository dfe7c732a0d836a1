// Counting per mass bin runs the enumeration of generation: the counts must be
// exactly the bins of the records generation produces, for every mode and sense.

#include <peptideindex/digest/DigestCore.h>
#include <peptideindex/digest/DigestSimulator.h>
#include "DigestTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace PeptideIndex;
using proteomics_sdk::CEnzyme;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const int kProteins = 40;
#else
const int kProteins = 200;
#endif

// Puts a generating routine and its counting counterpart behind common signatures, so that the
// tests can loop over the modes. Both take the enzyme, which the non-specific pair ignores.
struct Mode {
    const char *szName;
    // Generates tagged or extended records and returns (start, end) of each.
    std::function<std::vector<std::pair<size_t, size_t>>(CDigestSimulator &, const std::string &, const CEnzyme &,
                                                         const CPepCalcFunc &, const CPepFilter &)>
        fnGenerate;
    std::function<void(CDigestSimulator &, const std::string &, const CEnzyme &, const CPepCalcFunc &,
                       const CPepFilter &, std::vector<uint32_t> &, uint32_t)>
        fnCount;
};

// The results index straight into the protein, and into its prefix masses, because the modes
// generate with a position base of 0. Record order is kept, which the weightless test relies on
// when it compares lists unsorted.
template <class T> std::vector<std::pair<size_t, size_t>> Spans(const std::vector<T> &v)
{
    std::vector<std::pair<size_t, size_t>> out;
    for (const T &r : v)
        out.emplace_back(r.tPos, r.tPos + r.cLen);
    return out;
}

const uint32_t kMiss = 2;

std::vector<Mode> Modes()
{
    return {
        {"specific",
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &e, const CPepCalcFunc &c, const CPepFilter &f) {
             std::vector<_PEP_INFO_EX> v;
             // The extended form is the one to compare with: it includes the peptides of a protein
             // without its initiator methionine, which the plain form leaves out and the counts
             // contain.
             sim.DigestPros2(s, e, c, true, kMiss, &f, v, 0, 0, 0);
             return Spans(v);
         },
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &e, const CPepCalcFunc &c, const CPepFilter &f,
            std::vector<uint32_t> &vt, uint32_t tShift) {
             sim.ComputePepNumAtEachMassBin(s, e, c, true, kMiss, &f, vt, tShift);
         }},
        {"semi",
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &e, const CPepCalcFunc &c, const CPepFilter &f) {
             std::vector<_PEP_INFO_EX_TAG> v;
             // The tagged form is used because its mass window is open at the maximum, as it is in
             // semi-specific counting. The extended form would also give a peptide weighing
             // exactly the maximum.
             sim.SemiDigestPros1(s, e, c, true, kMiss, &f, v, 0, 0, 0);
             return Spans(v);
         },
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &e, const CPepCalcFunc &c, const CPepFilter &f,
            std::vector<uint32_t> &vt, uint32_t tShift) {
             sim.ComputeSemiPepNumAtEachMassBin(s, e, c, true, kMiss, &f, vt, tShift);
         }},
        {"none",
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &, const CPepCalcFunc &c, const CPepFilter &f) {
             std::vector<_PEP_INFO_EX_TAG> v;
             sim.NoneEnzymeDigestPros1(s, c, true, kMiss, &f, v, 0, 0, 0);
             return Spans(v);
         },
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &, const CPepCalcFunc &c, const CPepFilter &f,
            std::vector<uint32_t> &vt, uint32_t tShift) {
             sim.ComputeNoneEnzymeAtEachMassBin(s, c, true, kMiss, &f, vt, tShift);
         }},
    };
}

// Computes the bin independently of the simulator, subtracting in extended precision. For mass
// 400.5, minimum 400 and shift 10, the scaled value 50000.5 is cut to 50000 and lands in bin 48.
// The mass must not lie below the minimum, and the shift must stay under 32.
uint32_t Bin(double lfMass, double lfMin, uint32_t tShift)
{
    long double d = (static_cast<long double>(lfMass) - lfMin) * 100000.0L + 0.5L;
    return static_cast<uint32_t>(static_cast<uint64_t>(d)) >> tShift;
}

std::vector<double> Prefix(const std::string &s, const CPepCalcFunc &calc)
{
    std::vector<double> W{0.0};
    for (char c : s)
        W.push_back(W.back() + calc.GetfAAMass(c, true));
    return W;
}

} // namespace

TEST(DigestCount, CountsAreTheBinsOfTheGeneratedRecords)
{
    std::mt19937 rng(77);
    const std::string kLetters = "ACDEFGHIKLMNPQRSTVWYKRPD";
    const CEnzyme enzymes[] = {CEnzyme("Trypsin", "KR", "P", false), CEnzyme("Lys-N", "K", "P", true),
                               CEnzyme("Asp-N", "D", "", true)};
    // The first window needs 916 bins, as 960000000 >> 20 is 915, and the second 937501. The third
    // has shift 0 and thus one bin for each 1/100000, 1000001 in all, so a rounding difference of
    // a single unit shows up there.
    struct Window {
        double lfMin, lfMax;
        uint32_t tShift;
    } windows[] = {{400.0, 10000.0, 20}, {400.0, 10000.0, 10}, {1000.0, 1010.0, 0}};
    CPepCalcFunc calc;
    CDigestSimulator sim;
    size_t tTotal = 0;
    for (const Mode &mode : Modes()) {
        for (const Window &win : windows) {
            CPepFilter f;
            f.SetMinPepMass(win.lfMin);
            f.SetMaxPepMass(win.lfMax);
            // The extra bin holds a mass equal to the maximum, which the specific mode's closed
            // window lets through.
            const size_t nBins = Bin(win.lfMax, win.lfMin, win.tShift) + 1;
            for (const CEnzyme &e : enzymes) {
                std::vector<uint32_t> vCount(nBins), vExpect(nBins);
                for (int t = 0; t < kProteins; ++t) {
                    std::string s;
                    for (size_t n = rng() % 300; s.size() < n;)
                        s += kLetters[rng() % kLetters.size()];
                    if (!s.empty() && rng() % 2)
                        s[0] = 'M';
                    const std::vector<double> W = Prefix(s, calc);
                    // Expected bins come from prefix masses and the generated positions, not from
                    // the records' stored masses. Both vectors add up over all proteins of one
                    // enzyme, so a mismatch points to mode, enzyme and shift but not to a protein.
                    for (const auto &ab : mode.fnGenerate(sim, s, e, calc, f))
                        ++vExpect[Bin(W[ab.second] - W[ab.first], win.lfMin, win.tShift)];
                    mode.fnCount(sim, s, e, calc, f, vCount, win.tShift);
                }
                EXPECT_EQ(vCount, vExpect) << mode.szName << " " << e.m_strName << " shift " << win.tShift;
                for (uint32_t c : vCount)
                    tTotal += c;
            }
        }
    }
    // Equal vectors would also result if both sides found nothing; this total rules that out.
    EXPECT_GT(tTotal, 10000u);
}

TEST(DigestCount, WindowEdgesLandInTheFirstAndLastBin)
{
    CPepCalcFunc calc;
    CDigestSimulator sim;
    const CEnzyme trypsin("Trypsin", "KR", "P", false);
    double lfLight = 0.0, lfHeavy = 0.0;
    calc.SumSQResiduesMass(lfLight, "WWWWK", true);
    calc.SumSQResiduesMass(lfHeavy, "WWWWWR", true);
    CPepFilter f;
    // The limits are the exact masses of the two peptides that the sequence yields without missed
    // cleavages, so one sits on each edge of the closed window. They lie about 214 apart, enough
    // to put them in different bins.
    f.SetMinPepMass(lfLight);
    f.SetMaxPepMass(lfHeavy);
    const uint32_t tLast = Bin(lfHeavy, lfLight, 20);
    std::vector<uint32_t> v(tLast + 1);
    sim.ComputePepNumAtEachMassBin("WWWWKWWWWWR", trypsin, calc, true, 0, &f, v, 20);
    std::vector<uint32_t> vExpect(tLast + 1);
    vExpect[0] = 1;
    vExpect[tLast] = 1;
    EXPECT_EQ(v, vExpect);
    // Counts accumulate across calls; the shift is taken modulo 32.
    sim.ComputePepNumAtEachMassBin("WWWWKWWWWWR", trypsin, calc, true, 0, &f, v, 52);
    // 52 modulo 32 is 20, so both peptides fall into their former bins and each count becomes 2.
    vExpect[0] += 1;
    vExpect[tLast] += 1;
    EXPECT_EQ(v, vExpect);
    // Semi-specific uses the half-open mass window: the heaviest peptide is not counted.
    std::vector<uint32_t> vSemi(tLast + 1);
    sim.ComputeSemiPepNumAtEachMassBin("WWWWKWWWWWR", trypsin, calc, true, 0, &f, vSemi, 20);
    // Just the two edge bins are checked, since fragments with one enzymatic end fall between
    // them: WWWWR is about 28.006 above the minimum and goes to bin 2, WWWWW about 57.984 above it
    // and goes to bin 5.
    EXPECT_EQ(vSemi[tLast], 0u);
    EXPECT_EQ(vSemi[0], 1u);
}

// The quick double evaluation must agree with the extended-precision one everywhere,
// including values that fall next to an integer.
TEST(DigestCount, ScaledMassAgreesWithExtendedPrecision)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> mass(0.0, 12000.0);
    const double origins[] = {0.0, 400.0, 1000.0, 9999.99};
    for (int t = 0; t < 200000; ++t) {
        double lf = mass(rng);
        // When t % 4 is 1, half a unit is added: 1000.000005 scales to about 100000000.5, and the
        // rounding term brings it next to the integer 100000001, where a tiny error in double
        // would change the result. When t % 4 is 3, the mass stays on the grid, far from such a
        // step.
        if (t % 2) // masses on a 1e-5 grid sit half a unit from an integer after + 0.5
            lf = std::floor(lf * 100000.0) / 100000.0 + (t % 4 == 1 ? 0.000005 : 0.0);
        // An origin above the mass makes the difference negative, and the two evaluations have to
        // agree there as well.
        for (double lfOrigin : origins)
            ASSERT_EQ(ScaledMass(lf, lfOrigin), ScaledMassSlow(lf, lfOrigin)) << lf << " " << lfOrigin;
    }
    EXPECT_EQ(ScaledMass(-1.0, 0.0), ScaledMassSlow(-1.0, 0.0));
    // This mass is exact in binary: times 100000 it is 7103710.9375, and adding 0.5 before
    // truncation gives 7103711.
    EXPECT_EQ(RoundPepMass(71.037109375), 7103711u);
}

// U and J weigh 0 in the built-in table. Every routine counts the peptides
// holding one; left out, they are left out of generation and counting alike
// (or a builder's mass ranges would expect records that never come).
TEST(DigestCount, WeightlessPeptidesAreCountedAndLeftOutAlike)
{
    std::mt19937 rng(5);
    const std::string kLetters = "ACDEFGHIKLMNPQRSTVWYKRUJ";
    const CEnzyme trypsin("Trypsin", "KR", "P", false);
    CPepCalcFunc calc;
    CPepFilter f;
    const uint32_t tShift = 10;
    const size_t nBins = Bin(f.GetMaxPepMass(), f.GetMinPepMass(), tShift) + 1;
    for (const Mode &mode : Modes()) {
        SCOPED_TRACE(mode.szName);
        // Three simulators keep three separate weightless counters: plain generates everything,
        // skip generates without the weightless peptides, and skipCount only counts. Sharing one
        // would add up the totals of several routines.
        CDigestSimulator plain, skip, skipCount;
        skip.SetSkipWeightless(true);
        skipCount.SetSkipWeightless(true);
        uint64_t lWeightless = 0, lKept = 0;
        std::vector<uint32_t> vCount(nBins), vExpect(nBins);
        for (int t = 0; t < kProteins; ++t) {
            std::string s;
            for (size_t n = rng() % 150; s.size() < n;)
                s += kLetters[rng() % (t % 3 ? kLetters.size() - 2 : kLetters.size())]; // some without U or J
            const std::vector<double> W = Prefix(s, calc);
            std::vector<std::pair<size_t, size_t>> vKept;
            for (const auto &ab : mode.fnGenerate(plain, s, trypsin, calc, f)) {
                // If no U or J follows the start, find_first_of returns npos, the largest size_t,
                // and the comparison is false as needed.
                if (s.find_first_of("UJ", ab.first) < ab.second) {
                    ++lWeightless;
                } else {
                    vKept.push_back(ab);
                    ++vExpect[Bin(W[ab.second] - W[ab.first], f.GetMinPepMass(), tShift)];
                }
            }
            lKept += vKept.size();
            EXPECT_EQ(mode.fnGenerate(skip, s, trypsin, calc, f), vKept) << s;
            mode.fnCount(skipCount, s, trypsin, calc, f, vCount, tShift);
        }
        EXPECT_GT(lWeightless, 100u);
        EXPECT_GT(lKept, 100u);
        EXPECT_EQ(plain.GetWeightlessPeptides(), lWeightless);
        // Skipping must not hide what was skipped: the counter reaches the same total whether the
        // peptides are left out or kept.
        EXPECT_EQ(skip.GetWeightlessPeptides(), lWeightless);
        EXPECT_EQ(skipCount.GetWeightlessPeptides(), lWeightless);
        EXPECT_EQ(vCount, vExpect);
    }
}

// A builder's pass keeps the records of some integer masses: the generating routines
// then give exactly the records of the whole window whose mass lies there (the
// window is narrowed before the enumeration), tags and all, for every mode and form.
TEST(DigestCount, KeptMassesGiveExactlyTheRecordsOfThoseMasses)
{
    using DigestTest::Rec;
    using Generate = std::function<std::vector<Rec>(CDigestSimulator &, const std::string &, const CEnzyme &,
                                                    const CPepCalcFunc &, const CPepFilter &)>;
    // These forms return whole records, so masses and tags are compared too. The plain _PEP_INFO
    // forms are absent because the kept range applies to extended and tagged generation.
    const std::pair<const char *, Generate> vForms[] = {
        {"specific, extended",
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &e, const CPepCalcFunc &c, const CPepFilter &f) {
             std::vector<_PEP_INFO_EX> v;
             sim.DigestPros2(s, e, c, true, kMiss, &f, v, 0, 0, 0);
             return DigestTest::ToRecs(v);
         }},
        {"specific, tagged",
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &e, const CPepCalcFunc &c, const CPepFilter &f) {
             std::vector<_PEP_INFO_EX_TAG> v;
             sim.DigestPros2(s, e, c, true, kMiss, &f, v, 0, 0, 0);
             return DigestTest::ToRecs(v);
         }},
        {"semi, extended",
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &e, const CPepCalcFunc &c, const CPepFilter &f) {
             std::vector<_PEP_INFO_EX> v;
             sim.SemiDigestPros1(s, e, c, true, kMiss, &f, v, 0, 0, 0);
             return DigestTest::ToRecs(v);
         }},
        {"semi, tagged",
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &e, const CPepCalcFunc &c, const CPepFilter &f) {
             std::vector<_PEP_INFO_EX_TAG> v;
             sim.SemiDigestPros1(s, e, c, true, kMiss, &f, v, 0, 0, 0);
             return DigestTest::ToRecs(v);
         }},
        {"none, tagged",
         [](CDigestSimulator &sim, const std::string &s, const CEnzyme &, const CPepCalcFunc &c, const CPepFilter &f) {
             std::vector<_PEP_INFO_EX_TAG> v;
             sim.NoneEnzymeDigestPros1(s, c, true, kMiss, &f, v, 0, 0, 0);
             return DigestTest::ToRecs(v);
         }},
    };
    std::mt19937 rng(5);
    const std::string kLetters = "ACDEFGHIKLMNPQRSTVWYKRPD";
    const CEnzyme trypsin("Trypsin", "KR", "P", false);
    CPepCalcFunc calc;
    CPepFilter f;
    f.SetMinPepMass(400.0);
    f.SetMaxPepMass(4000.0);
    for (const auto &form : vForms) {
        SCOPED_TRACE(form.first);
        size_t tKept = 0;
        for (int t = 0; t < 20; ++t) {
            std::string s;
            while (s.size() < 150)
                s += kLetters[rng() % kLetters.size()];
            // A new simulator starts with the full range of kept masses, so vAll is the
            // unrestricted result that the windows are cut from.
            CDigestSimulator sim;
            const std::vector<Rec> vAll = form.second(sim, s, trypsin, calc, f);
            ASSERT_FALSE(vAll.empty());
            // Bounds at records' own masses (kept at both ends), one mass alone, none at all.
            const uint32_t tA = vAll[rng() % vAll.size()].tMass, tB = vAll[rng() % vAll.size()].tMass;
            // The second, third and fourth windows split all masses into equal to tA, above it and
            // below it, so a record lost or doubled at a bound is noticed. Masses start at 400, or
            // 40000000 as an integer, so tA - 1 cannot wrap and the window from 1 to 2 must come
            // out empty.
            const std::pair<uint32_t, uint32_t> vWindows[] = {
                {std::min(tA, tB), std::max(tA, tB)}, {tA, tA}, {tA + 1, UINT32_MAX}, {0, tA - 1}, {1, 2}};
            for (const auto &lohi : vWindows) {
                std::vector<Rec> vExpect;
                for (const Rec &r : vAll)
                    if (r.tMass >= lohi.first && r.tMass <= lohi.second)
                        vExpect.push_back(r);
                sim.SetKeptMasses(lohi.first, lohi.second);
                const std::vector<Rec> vGot = form.second(sim, s, trypsin, calc, f);
                sim.SetKeptMasses(0, UINT32_MAX);
                // Sorted on both sides, since narrowing the window is not required to preserve the
                // order of the records.
                EXPECT_EQ(DigestTest::Sorted(vGot), DigestTest::Sorted(vExpect))
                    << "masses " << lohi.first << " to " << lohi.second;
                tKept += vExpect.size();
            }
        }
        // Shows that the windows selected real records; the empty one alone would pass with a
        // routine that returned nothing.
        EXPECT_GT(tKept, 100u);
    }
}
