// The main builder's steps for a build split into jobs: each range written
// alone, then the meta and source files, give the whole build's files; a job
// whose counting pass cuts other ranges than its plan writes nothing.
#include "FailureCapture.h"
#include "OutputCapture.h"
#include "Peptide2ProDatCreater.h"
#include "ScratchDir.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptide2ProDatCreater;
using suitetest::CScratchDir;

namespace {

// LVNELTEFAK ends the first protein and also occurs in the third, so the index has a peptide whose
// protein list spans two proteins.
const std::vector<std::string> kProteins = {
    "MKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGEEHFKGLVLIAFSQYLQQCPFDEHVKLVNELTEFAK",
    "MDLSALRVEEVQNVINAMQKILECPICLELIKEPVSTKCDHIFCKFCMLKLLNQKKGPSQCPLCKNDITKR",
    "PEPTIDEKSAMPLERLVNELTEFAKAGLLVVKDEEFPQRSTWYKLIHNMARGGHHWWYYCCK"};

// The builder of every step, set up alike: a budget of a few records makes several ranges.
void SetUpBuilder(CPeptide2ProDatCreater &creater, CPepFilter &filter, const CScratchDir &dir, int nFlow)
{
    creater.SetAAListPath(suitetest::SharePath("aa.ini"));
    // The builder narrows the filter to the range it is writing, so each builder gets a fresh
    // filter, declared before it so that it outlives it.
    creater.SetFilter(&filter);
    creater.SetCleaveWay(nFlow == 1 ? 1 : 0);
    // The budget is in bytes at 20 per record: 200 allows ten records a range, 4000 allows 200.
    creater.SetMaxMemorySize(nFlow == 1 ? 4000 : 200); // semi-specific: many more peptides
    creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
}

std::map<std::string, std::string> IndexFiles(const CScratchDir &dir)
{
    std::map<std::string, std::string> m;
    for (const auto &entry : std::filesystem::directory_iterator(dir.FsPath())) {
        const std::string strName = entry.path().filename().string();
        // rfind with position 0 can match only at the start, which makes this a prefix test. Other
        // output, such as the Pep2Pro.txt of flow 2, stays out of the comparison.
        if (strName.rfind("db.Trypsin.", 0) == 0)
            m[strName] = suitetest::ReadFile(entry.path().string());
    }
    return m;
}

} // namespace

// Builds the same proteins twice, in one go and as plan, single ranges and meta, then compares the
// index files byte by byte. Only the bounds, the counts and the meta items pass between the split
// build's builders, as they would between separate jobs.
TEST(BuilderRanges, RangesWrittenApartMakeTheWholeIndex)
{
    for (int nFlow : {0, 1, 2}) { // sequence, tag (semi-specific), one by one
        SCOPED_TRACE(nFlow);
        CScratchDir whole(CScratchDir::ECwd::Enter), split;
        whole.WriteFasta("db", kProteins);
        split.WriteFasta("db", kProteins);
        suitetest::StdoutOf([&] {
            CPepFilter filter;
            CPeptide2ProDatCreater creater;
            SetUpBuilder(creater, filter, whole, nFlow);
            creater.WritePepMassIndexs(0, nFlow);
        });
        std::vector<double> vdfRanges;
        std::vector<PeptideIndex::_META_ITEM> vstItems;
        CPeptide2ProDatCreater::CCounts counts;
        suitetest::StdoutOf([&] {
            CPepFilter filter;
            CPeptide2ProDatCreater plan;
            SetUpBuilder(plan, filter, split, nFlow);
            plan.PlanRanges(nFlow);
            vdfRanges = plan.GetMassRanges();
            counts = plan.GetCounts();
        });
        // The vector holds bounds, one more than there are ranges, so more than three bounds means
        // at least three ranges.
        ASSERT_GT(vdfRanges.size(), 3u) << "several ranges";
        // Backwards: no range depends on another one's having been built. Every other
        // job starts from the plan's count instead of counting.
        vstItems.resize(vdfRanges.size() - 1);
        // The test runs before the decrement: with three ranges the body sees 2, 1, 0, and the
        // unsigned k is never used after it wraps.
        for (size_t k = vstItems.size(); k-- > 0;)
            suitetest::StdoutOf([&] {
                CPepFilter filter;
                CPeptide2ProDatCreater job;
                SetUpBuilder(job, filter, split, nFlow);
                if (k % 2)
                    job.SetCounts(counts);
                // Stored by range number, so the items are in mass order for the meta file
                // although the ranges were written last to first.
                vstItems[k] = job.WriteRange(nFlow, vdfRanges, static_cast<uint32_t>(k));
            });
        suitetest::StdoutOf([&] {
            CPepFilter filter;
            CPeptide2ProDatCreater finish;
            SetUpBuilder(finish, filter, split, nFlow);
            // This builder has neither planned nor written a range; what it knows of them comes
            // from the two arguments.
            finish.WriteMetaOfRanges(vdfRanges, vstItems);
        });
        const auto mWhole = IndexFiles(whole), mSplit = IndexFiles(split);
        // Equal sizes, with each name of the whole build found in the split one, mean the same set
        // of files; a surplus file fails here.
        ASSERT_EQ(mWhole.size(), mSplit.size());
        for (const auto &p : mWhole) {
            ASSERT_TRUE(mSplit.count(p.first)) << p.first;
            // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
            EXPECT_TRUE(p.second == mSplit.at(p.first)) << p.first << " differs";
        }
    }
}

// Gives WriteRange a plan with one altered bound, then a range number that is too high, and
// expects an exception with the right message and no index file in either case.
TEST(BuilderRanges, AJobRefusesRangesItsCountDoesNotCut)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    std::vector<double> vdfRanges;
    suitetest::StdoutOf([&] {
        CPepFilter filter;
        CPeptide2ProDatCreater plan;
        SetUpBuilder(plan, filter, dir, 0);
        plan.PlanRanges(0);
        vdfRanges = plan.GetMassRanges();
    });
    // Three bounds or more make bound 1 an inner cut between two ranges, not the end of the
    // window.
    ASSERT_GT(vdfRanges.size(), 2u);
    std::vector<double> vdfMoved = vdfRanges;
    vdfMoved[1] += 0.5; // another database or settings would cut here
    struct CCase {
        const char *szWhat;
        std::vector<double> vdf;
        uint32_t k;
        const char *szSaid;
    };
    // With n bounds the valid range numbers are 0 to n - 2, so n - 1 is the first one to be
    // refused: four bounds give ranges 0 to 2, and 3 fails.
    const CCase kCases[] = {
        {"moved bound", vdfMoved, 0, "cuts other mass ranges than the plan"},
        {"range past the last", vdfRanges, static_cast<uint32_t>(vdfRanges.size() - 1), "No such mass range!"},
    };
    for (const CCase &c : kCases) {
        SCOPED_TRACE(c.szWhat);
        suitetest::CFailure failure;
        suitetest::StdoutOf([&] {
            CPepFilter filter;
            CPeptide2ProDatCreater job;
            SetUpBuilder(job, filter, dir, 0);
            // The exception is caught inside the output capture, so the lambda returns normally
            // and the checks below can read the failure.
            failure = suitetest::CatchFailure([&] { job.WriteRange(0, c.vdf, c.k); });
        });
        ASSERT_TRUE(failure.bThrown);
        EXPECT_NE(failure.strWhat.find(c.szSaid), std::string::npos) << failure.strWhat;
        // The planning builder used this directory too, so this also shows that PlanRanges leaves
        // no index files.
        EXPECT_TRUE(IndexFiles(dir).empty()) << "nothing written";
    }
}

// Writes range 1 twice, first with the job's own count and then with counts that do not fit the
// window, and expects the same item and files.
TEST(BuilderRanges, CountsOfAnotherWindowAreCountedAgain)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    std::vector<double> vdfRanges;
    suitetest::StdoutOf([&] {
        CPepFilter filter;
        CPeptide2ProDatCreater plan;
        SetUpBuilder(plan, filter, dir, 0);
        plan.PlanRanges(0);
        vdfRanges = plan.GetMassRanges();
    });
    PeptideIndex::_META_ITEM stCounted, stGiven;
    suitetest::StdoutOf([&] {
        CPepFilter filter;
        CPeptide2ProDatCreater job;
        SetUpBuilder(job, filter, dir, 0);
        stCounted = job.WriteRange(0, vdfRanges, 1);
    });
    // Read into memory now, because the second job writes range 1 under the same names.
    const auto mCounted = IndexFiles(dir);
    suitetest::StdoutOf([&] {
        CPepFilter filter;
        CPeptide2ProDatCreater job;
        SetUpBuilder(job, filter, dir, 0);
        job.SetCounts({{5, 5, 5}, {1, 2}, 0}); // a narrower window's bins
        stGiven = job.WriteRange(0, vdfRanges, 1);
    });
    EXPECT_EQ(stGiven.tPepSQNum, stCounted.tPepSQNum);
    EXPECT_EQ(stGiven.tUniquePepSQNum, stCounted.tUniquePepSQNum);
    EXPECT_TRUE(IndexFiles(dir) == mCounted);
}
