// The radix sort by mass gives exactly the comparator's order, on any number
// of threads, for the inputs that stress it: many equal masses, one mass,
// masses spread over the whole u32 range, tiny inputs.
#include <peptideindex/builder/MassSort.h>
#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/builder/SortPep.h>
#include <peptideindex/builder/TagRecord.h>
#include <peptideindex/testsupport/RandomProteins.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TagRecords.h>
#include <peptideindex/SeqStore/MemoryRandomReader.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace PeptideIndex;

namespace {

// Strict order like the index's: mass, then a tag, then protein, then position.
struct Less {
    bool operator()(const _PEP_INFO_EX_TAG &x, const _PEP_INFO_EX_TAG &y) const
    {
        if (x.tMass != y.tMass)
            return x.tMass < y.tMass;
        if (x.lfTag != y.lfTag)
            return x.lfTag < y.lfTag;
        return x.tProID != y.tProID ? x.tProID < y.tProID : x.tPos < y.tPos;
    }
};

bool SameOrder(const std::vector<_PEP_INFO_EX_TAG> &a, const std::vector<_PEP_INFO_EX_TAG> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].tMass != b[i].tMass || a[i].tPos != b[i].tPos)
            return false;
    return true;
}

} // namespace

TEST(MassSort, EqualsTheComparatorsOrderOnAnyThreads)
{
    std::mt19937 rng(3);
    struct Case {
        const char *szName;
        size_t n;
        uint32_t tMin, tSpread;
    };
    const Case vCases[] = {
        {"empty", 0, 0, 0},
        {"below the radix size", 100, 40000000, 1000},
        {"one scratch-sized part, narrow", 5000, 40000000, 3000},
        {"one scratch-sized part, u32 spread", 60000, 0, UINT32_MAX},
        {"a scratch-sized part plus one", 65537, 40000000, 1u << 20},
        {"many equal masses", 200000, 100000000, 50},
        {"one mass", 20000, 123456789, 0},
        {"a range's spread", 300000, 40000000, 960000000},
        {"the whole u32 range", 100000, 0, UINT32_MAX},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        const std::vector<_PEP_INFO_EX_TAG> vInput = suitetest::TagRecords(c.n, c.tMin, c.tSpread, rng);
        std::vector<_PEP_INFO_EX_TAG> vExpect = vInput;
        std::sort(vExpect.begin(), vExpect.end(), Less());
        for (unsigned tThreads : {1u, 2u, 3u, 8u}) {
            std::vector<_PEP_INFO_EX_TAG> v = vInput;
            SortByMass(v, Less(), tThreads);
            EXPECT_TRUE(SameOrder(v, vExpect)) << tThreads << " threads";
        }
    }
}

// Long runs of one mass under the index's tag-first order are bucketed by tag
// before the comparator sorts each bucket: the order must still be exactly the
// comparator's, whatever the tags look like.
TEST(MassSort, LongEqualMassRunsKeepTheTagOrder)
{
    std::mt19937 rng(5);
    struct Case {
        const char *szName;
        double (*fnTag)(std::mt19937 &);
    };
    const Case vCases[] = {
        {"tags close together", [](std::mt19937 &r) { return 250.0 + (r() % 100000) * 1e-9; }},
        {"few distinct tags", [](std::mt19937 &r) { return 80.0 + double(r() % 4); }},
        {"negative, zero and both signs of zero",
         [](std::mt19937 &r) {
             const double a[] = {-3.5, -1e-300, -0.0, 0.0, 1e-300, 7.25};
             return a[r() % 6];
         }},
        {"tags over many magnitudes",
         [](std::mt19937 &r) { return std::ldexp(double(r() % 1000 + 1), int(r() % 60) - 30); }},
        {"one cluster and one outlier", [](std::mt19937 &r) { return (r() % 500 == 0) ? 1e6 : 42.0 + (r() % 7) * 1e-12; }},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        // 40,000 records on 60 masses: runs of several hundred.
        std::vector<CTagRecord> vInput(40000);
        for (size_t i = 0; i < vInput.size(); ++i) {
            CTagRecord &r = vInput[i];
            r.tMass = 50000000 + static_cast<uint32_t>(rng() % 60) * 977;
            r.lfTag = c.fnTag(rng);
            r.tProID = static_cast<uint32_t>(rng() % 30);
            r.tPos = static_cast<uint32_t>(i); // ties end here: the order is strict
            r.cLen = 9;
            r.cMiss = 0;
        }
        std::vector<CTagRecord> vExpect = vInput;
        std::sort(vExpect.begin(), vExpect.end(), SortPepTag());
        for (unsigned tThreads : {1u, 2u}) {
            std::vector<CTagRecord> v = vInput;
            SortByMass(v, SortPepTag(), tThreads);
            bool bSame = true;
            for (size_t i = 0; i < v.size() && bSame; ++i)
                bSame = v[i].tPos == vExpect[i].tPos; // positions tell the records apart
            EXPECT_TRUE(bSame) << tThreads << " threads";
        }
    }
}

// Long runs of one mass under the sequence order are ordered on each peptide's first
// eight letters before the comparator sorts runs of equal words: the order must still
// be exactly the comparator's, with proper prefixes, equal sequences (told apart by
// protein and position) and sequences that differ only after the eighth letter. The
// marking order, on records keyed by their first six letters as generation keys them,
// gives the same order and marks exactly the records whose mass and letters repeat the
// previous record's, through every way a part is sorted.
TEST(MassSort, LongEqualMassRunsKeepTheSequenceOrder)
{
    suitetest::CScratchDir dir;
    std::mt19937 rng(7);
    // Two-letter proteins: many peptides share their first letters or all of them.
    const std::vector<std::string> vstrSQ = suitetest::RandomProteins(20, 300, "AG", rng);
    dir.WriteFasta("two", vstrSQ);
    ProteinIndex::CMemoryRandomReader store;
    store.Open(dir.Dir(), "two.fasta");
    ProteinIndex::CRandomReader *pOld = proLoaderInPep2Pro;
    proLoaderInPep2Pro = &store;
    auto fnLetters = [&](const _PEP_INFO_EX &r) { return std::string(store.GetSQBuffer() + r.tPos, r.cLen); };
    // 20 records: sorted whole; 30000: by mass digits; 100000: split first.
    for (size_t n : {20, 30000, 100000})
        for (size_t tMasses : {1, 3, 40}) {
            SCOPED_TRACE(std::to_string(n) + " records, " + std::to_string(tMasses) + " masses");
            std::vector<_PEP_INFO_EX> vInput(n);
            for (_PEP_INFO_EX &r : vInput) {
                r.tProID = static_cast<uint32_t>(rng() % vstrSQ.size());
                r.cLen = static_cast<uint8_t>(1 + rng() % 14); // below, at and past eight letters
                const uint32_t tOffset = static_cast<uint32_t>(rng() % (300 - r.cLen + 1));
                r.tPos = static_cast<uint32_t>(store.GetProteinSQPos(r.tProID)) + tOffset;
                r.tMass = 40000000 + static_cast<uint32_t>(rng() % tMasses) * 1013;
                r.cMiss = static_cast<uint8_t>(rng() % 2);
                r.tInvertedFilesPos = 7; // not a mark: every record's is written
            }
            std::vector<_PEP_INFO_EX> vExpect = vInput;
            std::sort(vExpect.begin(), vExpect.end(), SortPep());
            for (bool bMarked : {false, true})
                for (unsigned tThreads : {1u, 2u}) {
                    std::vector<_PEP_INFO_EX> v = vInput;
                    if (bMarked) {
                        for (_PEP_INFO_EX &r : v)
                            SortPepMarked::KeyLetters(r);
                        SortByMass(v, SortPepMarked(), tThreads);
                    } else
                        SortByMass(v, SortPep(), tThreads);
                    bool bSame = true;
                    for (size_t i = 0; i < v.size() && bSame; ++i)
                        bSame = v[i].tPos == vExpect[i].tPos && v[i].cLen == vExpect[i].cLen &&
                                v[i].cMiss == vExpect[i].cMiss;
                    EXPECT_TRUE(bSame) << tThreads << " threads" << (bMarked ? ", marking" : "");
                    if (!bMarked)
                        continue;
                    size_t tWrong = 0;
                    for (size_t i = 0; i < v.size(); ++i) {
                        const bool bRepeat =
                            i > 0 && v[i].tMass == v[i - 1].tMass && fnLetters(v[i]) == fnLetters(v[i - 1]);
                        tWrong += v[i].tInvertedFilesPos != (bRepeat ? SortPepMarked::REPEAT : 0u);
                    }
                    EXPECT_EQ(tWrong, 0u) << tThreads << " threads";
                }
        }
    proLoaderInPep2Pro = pOld;
}

// The letter comparison reads whole words past the peptide: its sign must be the
// string order's for lengths at and around the word bounds, for equal letters, and
// for peptides that end a protein, the last protein of the store included; so must
// the comparison of the letter keys the sort keeps in the records.
TEST(MassSort, LetterComparisonIsTheStringOrder)
{
    suitetest::CScratchDir dir;
    std::mt19937 rng(11);
    std::vector<std::string> vstrSQ = suitetest::RandomProteins(3, 60, "AGW", rng);
    vstrSQ[2].replace(0, 40, vstrSQ[0], 0, 40); // the first protein's letters, then others: equal peptides at two places
    dir.WriteFasta("three", vstrSQ);
    ProteinIndex::CMemoryRandomReader store;
    store.Open(dir.Dir(), "three.fasta");
    struct CRestore { // a failed assertion returns early
        ProteinIndex::CRandomReader *pOld;
        ~CRestore() { proLoaderInPep2Pro = pOld; }
    } restore{proLoaderInPep2Pro};
    proLoaderInPep2Pro = &store;
    auto fnSign = [](int n) { return (n > 0) - (n < 0); };
    for (int t = 0; t < 20000; ++t) {
        const uint32_t tProX = rng() % 3, tProY = t % 3 == 0 ? (tProX == 0 ? 2 : tProX) : rng() % 3;
        const unsigned tLenX = 1 + rng() % 30, tLenY = rng() % 2 ? tLenX : 1 + rng() % 30;
        // A fifth of the peptides end their protein.
        const uint32_t tOffX = rng() % 5 == 0 ? 60 - tLenX : rng() % (60 - tLenX + 1);
        uint32_t tOffY = rng() % 5 == 0 ? 60 - tLenY : rng() % (60 - tLenY + 1);
        if (t % 3 == 0 && tOffX + tLenY <= 60) // Y starts where X does: one is a prefix of the other
            tOffY = tOffX;
        const std::string strX = vstrSQ[tProX].substr(tOffX, tLenX), strY = vstrSQ[tProY].substr(tOffY, tLenY);
        _PEP_INFO_EX x, y;
        x.tPos = static_cast<uint32_t>(store.GetProteinSQPos(tProX)) + tOffX;
        x.cLen = static_cast<uint8_t>(tLenX);
        y.tPos = static_cast<uint32_t>(store.GetProteinSQPos(tProY)) + tOffY;
        y.cLen = static_cast<uint8_t>(tLenY);
        const int nGot = ComparePepSQ(&store, x.tPos, x.cLen, y.tPos, y.cLen);
        ASSERT_EQ(fnSign(nGot), fnSign(strX.compare(strY))) << strX << " against " << strY;
        // The same from the letter keys the sort keeps in the records, and their long-run order.
        SortPepMarked::KeyLetters(x);
        SortPepMarked::KeyLetters(y);
        ASSERT_EQ(fnSign(SortPepMarked::CompareKeyed(x, y)), fnSign(strX.compare(strY))) << strX << " against " << strY;
        const uint64_t tKeyX = SortPepMarked::SequenceKey(x), tKeyY = SortPepMarked::SequenceKey(y);
        if (tKeyX != tKeyY) {
            ASSERT_EQ(tKeyX < tKeyY, strX < strY) << strX << " against " << strY;
        }
    }
}
