// A range's pipeline writes the range file a plain sort-then-write gives, with
// its bins sorted ahead or at once and the file written beside the removal (on
// a thread or inline) or after it; a writer's failure reaches Finish; a range
// given up half-way ends its threads. The protein workers run one thread's
// proteins in order on the caller, and several threads' each once.
#include <peptideindex/format/IndexFile.h>
#include <peptideindex/builder/ProteinWorkers.h>
#include <peptideindex/builder/RangePipeline.h>
#include <peptideindex/builder/RecordLayout.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TagRecords.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

using namespace PeptideIndex;

namespace {

constexpr uint32_t kOrigin = 40000000;
constexpr uint32_t kShift = 10;

// Tag records with many duplicates (few tags and proteins per mass), placed in
// mass bins as generation places them.
struct CRange {
    RecordVector<CTagRecord> vRec;
    std::vector<size_t> vtStarts;
    RecordVector<uint32_t> vtListPos;
};

CRange PlacedRecords(size_t n, uint32_t tSpread)
{
    std::mt19937 rng(11);
    const std::vector<_PEP_INFO_EX_TAG> v = suitetest::TagRecords(n, kOrigin, tSpread, rng);
    std::vector<uint32_t> vtCounts((tSpread >> kShift) + 2, 0u);
    for (const _PEP_INFO_EX_TAG &r : v)
        ++vtCounts[(r.tMass - kOrigin) >> kShift];
    CRecordLayout layout;
    layout.Plan(vtCounts, kOrigin, kShift, kOrigin, kOrigin + tSpread);
    CRange range;
    range.vRec.resize(layout.Capacity());
    std::vector<CTagRecord> vSpill;
    std::vector<CTagRecord> vPiece;
    for (const _PEP_INFO_EX_TAG &r : v)
        vPiece.push_back(CTagRecord(r));
    layout.Place(range.vRec.data(), vPiece.data(), vPiece.size(), vSpill);
    range.vRec.resize(layout.Close(range.vRec.data(), range.vtStarts));
    EXPECT_TRUE(vSpill.empty());
    range.vtListPos.assign(range.vRec.size(), 0u);
    return range;
}

// The builder's removal in short: reads the records in order as the pipeline
// sorts them, marks each group's first record and gives it a list offset.
void Remove(CRange &range, CRangePipeline<CTagRecord> *pPipeline)
{
    RecordVector<CTagRecord> &v = range.vRec;
    size_t tRep = 0, tSorted = 0;
    uint32_t tOffset = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        if (k == tSorted)
            tSorted = pPipeline ? pPipeline->SortedUpTo(k) : v.size();
        if (k > 0 && v[k].tMass == v[tRep].tMass && v[k].lfTag == v[tRep].lfTag)
            continue;
        if (k > 0)
            range.vtListPos[tRep] = tOffset += 8;
        tRep = k;
        if (pPipeline)
            pPipeline->Passed(k);
        v[k].cMiss |= PEP_UNIQUE_MARK;
    }
    range.vtListPos[tRep] = tOffset + 8;
}

enum class EWrite { Thread, Inline, After };

} // namespace

TEST(RangePipeline, WritesTheFileOfASortThenWrite)
{
    const suitetest::CScratchDir dir;
    // Enough groups that the writer is handed records several times before the end.
    CRange expect = PlacedRecords(120000, 1u << 16);
    const CRangeFields fieldsExpect{&expect.vtListPos, 3};
    CRangePipeline<CTagRecord>::SortNow(expect.vRec, {}, 1);
    Remove(expect, nullptr);
    CIndexFile fileExpect;
    fileExpect.Open(dir.Path("expect.dat"), "wb");
    CRangePipeline<CTagRecord>::WriteMarked(expect.vRec, fileExpect, fieldsExpect);
    fileExpect.Close();
    const std::string strExpect = suitetest::ReadFile(dir.Path("expect.dat"));
    ASSERT_FALSE(strExpect.empty());

    struct Case {
        const char *szName;
        bool bAhead;
        unsigned tThreads;
        EWrite eWrite;
    };
    for (const Case &c : {Case{"ahead, one thread, inline", true, 1, EWrite::Inline},
                          Case{"ahead, three threads, writer thread", true, 3, EWrite::Thread},
                          Case{"ahead, two threads, written after", true, 2, EWrite::After},
                          Case{"at once, writer thread", false, 2, EWrite::Thread},
                          Case{"at once, written after", false, 1, EWrite::After}}) {
        SCOPED_TRACE(c.szName);
        CRange range = PlacedRecords(120000, 1u << 16);
        CIndexFile file;
        file.Open(dir.Path("range.dat"), "wb");
        {
            CRangePipeline<CTagRecord> pipeline(range.vRec, CRangeFields{&range.vtListPos, 3});
            pipeline.Sort(range.vtStarts, c.bAhead, c.tThreads);
            if (c.eWrite != EWrite::After)
                pipeline.WriteBeside(file, c.eWrite == EWrite::Thread);
            Remove(range, &pipeline);
            pipeline.Finish(file);
        }
        file.Close();
        EXPECT_TRUE(suitetest::ReadFile(dir.Path("range.dat")) == strExpect);
    }
}

TEST(RangePipeline, WriterFailureReachesFinish)
{
    // A full disk: the writer's first full buffer (65536 records) fails.
    for (EWrite eWrite : {EWrite::Thread, EWrite::Inline, EWrite::After}) {
        SCOPED_TRACE(static_cast<int>(eWrite));
        CRange range = PlacedRecords(300000, 1u << 22);
        CIndexFile file;
        file.Open("/dev/full", "wb");
        CRangePipeline<CTagRecord> pipeline(range.vRec, CRangeFields{&range.vtListPos, 0});
        pipeline.Sort(range.vtStarts, true, 2);
        if (eWrite != EWrite::After)
            pipeline.WriteBeside(file, eWrite == EWrite::Thread);
        Remove(range, &pipeline);
        EXPECT_THROW(pipeline.Finish(file), std::runtime_error);
    }
}

TEST(RangePipeline, RangeGivenUpHalfWayEndsItsThreads)
{
    const suitetest::CScratchDir dir;
    CRange range = PlacedRecords(200000, 1u << 20);
    CIndexFile file;
    file.Open(dir.Path("range.dat"), "wb");
    {
        CRangePipeline<CTagRecord> pipeline(range.vRec, CRangeFields{&range.vtListPos, 0});
        pipeline.Sort(range.vtStarts, true, 3);
        pipeline.WriteBeside(file, true);
        // The removal fails after a few bins: no Finish.
        size_t tSorted = pipeline.SortedUpTo(0);
        pipeline.Passed(std::min(tSorted, range.vRec.size() / 2));
    } // returns: the sorting and writing threads have stopped
    file.Close();
    SUCCEED();
}

TEST(ProteinWorkers, OneThreadRunsInOrderOnTheCaller)
{
    std::vector<uint32_t> vtRun, vtReported;
    int nFlushes = 0;
    const std::thread::id idCaller = std::this_thread::get_id();
    ForEachProtein(
        1, 200, [] { return 0; },
        [&](int &, uint32_t i) {
            EXPECT_EQ(std::this_thread::get_id(), idCaller);
            vtRun.push_back(i);
        },
        [&](int &) { ++nFlushes; }, [&](uint32_t tDone) { vtReported.push_back(tDone); });
    std::vector<uint32_t> vtExpect(200);
    for (uint32_t i = 0; i < 200; ++i)
        vtExpect[i] = i;
    EXPECT_EQ(vtRun, vtExpect);
    // Before each protein, the proteins done: a plain loop's index.
    EXPECT_EQ(vtReported, vtExpect);
    EXPECT_EQ(nFlushes, 1);
}

TEST(ProteinWorkers, ThreadsRunEachProteinOnceAndReportForward)
{
    struct Case {
        unsigned tThreads;
        uint32_t tProNum;
    };
    for (const Case &c : {Case{2, 1000}, Case{4, 1000}, Case{3, 5}, Case{2, 0}}) {
        SCOPED_TRACE(c.tThreads);
        std::vector<std::atomic<int>> vnRuns(c.tProNum);
        std::vector<uint32_t> vtReported;
        std::atomic<int> nFlushes{0};
        ForEachProtein(
            c.tThreads, c.tProNum, [] { return 0; }, [&](int &, uint32_t i) { ++vnRuns[i]; },
            [&](int &) { ++nFlushes; }, [&](uint32_t tDone) { vtReported.push_back(tDone); });
        for (uint32_t i = 0; i < c.tProNum; ++i)
            EXPECT_EQ(vnRuns[i].load(), 1) << i;
        EXPECT_EQ(nFlushes.load(), static_cast<int>(c.tThreads));
        EXPECT_TRUE(std::is_sorted(vtReported.begin(), vtReported.end()));
        EXPECT_TRUE(std::adjacent_find(vtReported.begin(), vtReported.end()) == vtReported.end());
        if (!vtReported.empty()) {
            EXPECT_LT(vtReported.back(), c.tProNum);
        }
    }
}

TEST(ProteinWorkers, FirstFailureIsRethrown)
{
    for (unsigned tThreads : {1u, 3u}) {
        SCOPED_TRACE(tThreads);
        std::atomic<uint32_t> tRun{0};
        EXPECT_THROW(ForEachProtein(
                         tThreads, 100000, [] { return 0; },
                         [&](int &, uint32_t i) {
                             ++tRun;
                             if (i == 100)
                                 throw std::runtime_error("protein 100");
                         },
                         [](int &) {}, [](uint32_t) {}),
                     std::runtime_error);
        EXPECT_LT(tRun.load(), 100000u); // the others stopped
    }
}
