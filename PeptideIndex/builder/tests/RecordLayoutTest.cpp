// Records placed by mass bin and sorted bin by bin come out exactly as one sort
// of all of them; records the counts left no room for are set aside, never lost
// or written over; room left unfilled (edge bins) is squeezed out.
#include <peptideindex/builder/MassSort.h>
#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/builder/RecordLayout.h>
#include <peptideindex/builder/SortPep.h>
#include <peptideindex/testsupport/TagRecords.h>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using namespace PeptideIndex;

namespace {

// The tag flow's order reads no letters, so it needs no protein store.
using Less = SortPepTag;

constexpr uint32_t kOrigin = 40000000;
constexpr uint32_t kShift = 10;

std::vector<_PEP_INFO_EX_TAG> Records(size_t n, uint32_t tSpread, std::mt19937 &rng)
{
    return suitetest::TagRecords(n, kOrigin, tSpread, rng);
}

std::vector<uint32_t> CountBins(const std::vector<_PEP_INFO_EX_TAG> &v, size_t tBins)
{
    std::vector<uint32_t> vtCounts(tBins, 0u);
    for (const _PEP_INFO_EX_TAG &r : v)
        ++vtCounts[(r.tMass - kOrigin) >> kShift];
    return vtCounts;
}

struct CPlaced {
    std::vector<_PEP_INFO_EX_TAG> vRec;
    std::vector<size_t> vtStarts;
    std::vector<_PEP_INFO_EX_TAG> vSpill;
};

// Places v in pieces of 1000 (as generation hands on its local buffers), fine
// bins joined into bins of about tGroup records.
CPlaced Place(const std::vector<_PEP_INFO_EX_TAG> &v, const std::vector<uint32_t> &vtCounts, uint32_t tMin,
              uint32_t tMax, size_t tGroup = CRecordLayout::GROUP_RECORDS)
{
    CRecordLayout layout;
    layout.Plan(vtCounts, kOrigin, kShift, tMin, tMax, tGroup);
    CPlaced placed;
    // The buffer holds an earlier range's records, as a builder's does: none may reach the result.
    _PEP_INFO_EX_TAG stale;
    stale.tMass = tMin;
    stale.tPos = UINT32_MAX;
    placed.vRec.assign(layout.Capacity(), stale);
    for (size_t i = 0; i < v.size(); i += 1000)
        layout.Place(placed.vRec.data(), v.data() + i, std::min<size_t>(1000, v.size() - i), placed.vSpill);
    placed.vRec.resize(layout.Close(placed.vRec.data(), placed.vtStarts));
    return placed;
}

std::vector<uint32_t> Positions(const std::vector<_PEP_INFO_EX_TAG> &v)
{
    std::vector<uint32_t> vt;
    for (const _PEP_INFO_EX_TAG &r : v)
        vt.push_back(r.tPos);
    return vt;
}

} // namespace

TEST(RecordLayout, BinSortEqualsOneSortOnAnyThreads)
{
    std::mt19937 rng(5);
    struct Case {
        const char *szName;
        size_t n;
        uint32_t tSpread;
    };
    const Case vCases[] = {
        {"empty", 0, 1000},
        {"many equal masses in few bins", 50000, 3000},
        {"bins larger than the scratch buffer", 300000, 4096},
        {"a wide spread", 200000, 1u << 24},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        const std::vector<_PEP_INFO_EX_TAG> v = Records(c.n, c.tSpread, rng);
        const std::vector<uint32_t> vtCounts = CountBins(v, (c.tSpread >> kShift) + 2);
        std::vector<_PEP_INFO_EX_TAG> vExpect = v;
        std::sort(vExpect.begin(), vExpect.end(), Less());
        for (unsigned tThreads : {1u, 2u, 3u}) {
            CPlaced placed = Place(v, vtCounts, kOrigin, kOrigin + c.tSpread);
            ASSERT_TRUE(placed.vSpill.empty());
            ASSERT_EQ(placed.vRec.size(), v.size());
            CPlaced ahead = placed;
            SortMassBins(placed.vRec, placed.vtStarts, Less(), tThreads);
            EXPECT_EQ(Positions(placed.vRec), Positions(vExpect)) << tThreads << " threads";

            // Sorted just ahead of a reader, by the reader and tThreads - 1 more threads:
            // every record the reader reads is in its final place.
            CBinSortAhead<_PEP_INFO_EX_TAG, Less> sortAhead(ahead.vRec, ahead.vtStarts, Less(), tThreads - 1);
            std::vector<uint32_t> vtRead;
            for (size_t i = 0, tSorted = 0; i < ahead.vRec.size(); ++i) {
                if (i == tSorted)
                    tSorted = sortAhead.Ready(i);
                vtRead.push_back(ahead.vRec[i].tPos);
            }
            EXPECT_EQ(vtRead, Positions(vExpect)) << tThreads << " threads, sorted ahead";
        }
    }
}

TEST(RecordLayout, UnfilledRoomIsSqueezedOut)
{
    // The counts cover a wider window than the records placed: the edge bins
    // keep room for records of the neighbouring ranges.
    std::mt19937 rng(6);
    const std::vector<_PEP_INFO_EX_TAG> vAll = Records(20000, 1u << 16, rng);
    const std::vector<uint32_t> vtCounts = CountBins(vAll, 66);
    const uint32_t tMin = kOrigin + 20000, tMax = kOrigin + 40000;
    struct Case {
        const char *szName;
        uint32_t tFrom, tTo; // the records the range gets
    };
    const Case vCases[] = {
        {"edge bins partly filled", tMin, tMax},
        {"edge bins empty", kOrigin + (20u << kShift), kOrigin + (39u << kShift) - 1},
        // A bound rounded differently from the masses: records below the range's first bin.
        {"records in the bin below the range", tMin - 600, tMax},
        {"records in the bins on both sides", tMin - 600, tMax + 1000},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        std::vector<_PEP_INFO_EX_TAG> vRange;
        for (const _PEP_INFO_EX_TAG &r : vAll)
            if (r.tMass >= c.tFrom && r.tMass <= c.tTo)
                vRange.push_back(r);
        std::sort(vRange.begin(), vRange.end(), Less());
        // Every fine bin a bin of its own; several joined; all in one.
        for (size_t tGroup : {size_t(1), size_t(2000), size_t(1) << 20}) {
            CPlaced placed = Place(vRange, vtCounts, tMin, tMax, tGroup);
            EXPECT_TRUE(placed.vSpill.empty());
            ASSERT_EQ(placed.vRec.size(), vRange.size());
            ASSERT_EQ(placed.vtStarts.back(), vRange.size());
            // Bins in mass order: none holds a record heavier than one of the next bin.
            uint32_t tHeaviest = 0;
            for (size_t k = 0; k + 1 < placed.vtStarts.size(); ++k) {
                uint32_t tLightest = UINT32_MAX, tBinHeaviest = 0;
                for (size_t i = placed.vtStarts[k]; i < placed.vtStarts[k + 1]; ++i) {
                    tLightest = std::min(tLightest, placed.vRec[i].tMass);
                    tBinHeaviest = std::max(tBinHeaviest, placed.vRec[i].tMass);
                }
                if (placed.vtStarts[k] == placed.vtStarts[k + 1])
                    continue;
                ASSERT_LT(tHeaviest, tLightest) << "bin " << k << ", bins of " << tGroup;
                tHeaviest = tBinHeaviest;
            }
            SortMassBins(placed.vRec, placed.vtStarts, Less(), 2);
            EXPECT_EQ(Positions(placed.vRec), Positions(vRange)) << "bins of " << tGroup;
        }
    }
}

TEST(RecordLayout, RecordsWithoutRoomAreSetAside)
{
    std::mt19937 rng(7);
    const std::vector<_PEP_INFO_EX_TAG> v = Records(5000, 1u << 14, rng);
    struct Case {
        const char *szName;
        std::vector<uint32_t> vtCounts;
        uint32_t tMin, tMax;
    };
    std::vector<uint32_t> vtShort = CountBins(v, 18);
    for (uint32_t &t : vtShort)
        t = t / 2; // counts that do not hold
    const Case vCases[] = {
        {"counts too small", vtShort, kOrigin, kOrigin + (1u << 14)},
        {"no counts", {}, kOrigin, kOrigin + (1u << 14)},
        {"records past the planned bins", CountBins(v, 18), kOrigin, kOrigin + 4000},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        CPlaced placed = Place(v, c.vtCounts, c.tMin, c.tMax);
        EXPECT_FALSE(placed.vSpill.empty());
        // Every record is either placed once or set aside once.
        std::vector<_PEP_INFO_EX_TAG> vBack = placed.vRec;
        vBack.insert(vBack.end(), placed.vSpill.begin(), placed.vSpill.end());
        std::vector<uint32_t> vtGot = Positions(vBack), vtWant = Positions(v);
        std::sort(vtGot.begin(), vtGot.end());
        std::sort(vtWant.begin(), vtWant.end());
        EXPECT_EQ(vtGot, vtWant);
    }
}

TEST(RecordLayout, SortAheadFailureReachesTheReader)
{
    // A comparator that fails on one record, as a sort running out of memory would.
    struct CFailingLess {
        bool operator()(const _PEP_INFO_EX_TAG &x, const _PEP_INFO_EX_TAG &y) const
        {
            if (x.tProID == 999 || y.tProID == 999)
                throw std::runtime_error("sort failed");
            return Less()(x, y);
        }
    };
    std::mt19937 rng(8);
    std::vector<_PEP_INFO_EX_TAG> v = Records(50000, 1u << 16, rng);
    v[40000].tProID = 999;
    v[40000].tMass = v[40001].tMass; // in a run of equal masses, so the comparator sees it
    const std::vector<uint32_t> vtCounts = CountBins(v, 66);
    for (unsigned tWorkers : {0u, 2u}) {
        SCOPED_TRACE(tWorkers);
        CPlaced placed = Place(v, vtCounts, kOrigin, kOrigin + (1u << 16));
        auto fnReadAll = [&] {
            CBinSortAhead<_PEP_INFO_EX_TAG, CFailingLess> sortAhead(placed.vRec, placed.vtStarts, CFailingLess(),
                                                                   tWorkers);
            for (size_t i = 0, tSorted = 0; i < placed.vRec.size(); ++i)
                if (i == tSorted)
                    tSorted = sortAhead.Ready(i);
        };
        EXPECT_THROW(fnReadAll(), std::runtime_error);
    }
}
