// The main builder's step reports around duplicate removal: a pass that fails
// has begun its step first, and the tag flow's loop line follows that begin.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <string>

using namespace suitetest;
using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptide2ProDatCreater;

namespace {

// Holds copies of all a test looks at, since the creater and the scratch directory are gone once
// Build returns.
struct CRun {
    CFailure failure;
    std::string strOut;
    std::string strLog;
    bool bEmptyRange = false;
};

CRun Build(const std::vector<std::string> &vProteins, int nFlow)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", vProteins);
    CPepFilter filter;
    filter.SetMaxMissedClvg(0);
    CPeptide2ProDatCreater creater;
    creater.SetAAListPath(SharePath("aa.ini"));
    creater.SetFilter(&filter);
    CRun run;
    // The failure is caught inside the capture, so what was printed before it is still returned
    // and can be checked next to it.
    run.strOut = StdoutOf([&] {
        run.failure = CatchFailure([&] {
            creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
            creater.WritePepMassIndexs(0, nFlow);
        });
    });
    // Read by relative name, so this has to happen while dir is alive and its directory is the
    // working one.
    run.strLog = ReadFile("Peptide2ProDatCreaterDebug.txt");
    run.bEmptyRange = creater.HasEmptyRange();
    return run;
}

} // namespace

TEST(BuilderStepLog, EmptyRangeBeginsTheRemovalStepThenFails)
{
    // The number in a step's name is not the flow's: flow 0 runs Flow1, flow 1 runs Flow2 and flow
    // 2 runs Flow0.
    struct {
        int nFlow;
        const char *szStep, *szEmpty;
    } const cases[] = {
        {0, "_DeleteRePeptidesFlow1", "Empty m_vsDatBlock"},
        {1, "_DeleteRePeptidesFlow2", "Empty m_vsDatExTagBlock"},
        {2, "_DeleteRePeptidesFlow0", "Empty m_vsDatBlock"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szStep);
        // Three glycines (57.02 each), a lysine (128.09) and water (18.01) make about 317.2 Da, so
        // the filter leaves the range without records.
        const CRun run = Build({"GGGK"}, c.nFlow); // no peptide of 400 Da
        ASSERT_TRUE(run.failure.bThrown);
        EXPECT_TRUE(run.bEmptyRange);
        // The failure text is the one callers know: innermost the step and the empty vector.
        EXPECT_EQ(run.failure.strWhat.rfind(std::string("\t  at CPeptide2ProDatCreater::") + c.szStep + "() " +
                                                c.szEmpty + "\n",
                                            0),
                  0u)
            << run.failure.strWhat;
        // A begin entry is the step's name in brackets on a line of its own; an end entry has a
        // backslash after the bracket. Finding the first without the second shows that the step
        // started and did not finish.
        EXPECT_NE(run.strLog.find(std::string("\n[") + c.szStep + "()]\n"), std::string::npos) << run.strLog;
        EXPECT_EQ(run.strLog.find(std::string("[\\") + c.szStep + "()]"), std::string::npos) << "no end entry";
        EXPECT_NE(run.strOut.find(std::string("Begin ") + c.szStep + "() "), std::string::npos);
        // The failure comes before the tag flow's loop, so its line must not be printed.
        EXPECT_EQ(run.strOut.find("before while"), std::string::npos);
    }
}

TEST(BuilderStepLog, TagFlowAnnouncesItsLoopAfterTheStepBegins)
{
    // The proteins share SAMPLER, which gives the removal a real duplicate. PEPTIDEK and EPTIDEPK
    // hold the same residues in another order, so they tie on mass and must be told apart by tag.
    const CRun run = Build({"PEPTIDEKSAMPLER", "SAMPLEREPTIDEPK"}, 1);
    ASSERT_FALSE(run.failure.bThrown) << run.failure.strWhat;
    EXPECT_FALSE(run.bEmptyRange);
    const size_t tBegin = run.strOut.find("Begin _DeleteRePeptidesFlow2() ");
    const size_t tLoop = run.strOut.find("before while");
    // Both finds must succeed before the comparison: npos is the largest size_t, so a missing loop
    // line would otherwise pass as coming later.
    ASSERT_NE(tBegin, std::string::npos);
    ASSERT_NE(tLoop, std::string::npos);
    EXPECT_LT(tBegin, tLoop);
    EXPECT_EQ(run.strOut.find("before while", tLoop + 1), std::string::npos) << "once per pass";
}
