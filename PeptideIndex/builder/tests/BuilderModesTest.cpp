// The main builder's cleave way and flow together: the pair no flow builds
// fails up front, in the failure convention, instead of producing nothing.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/testsupport/IndexFiles.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptide2ProDatCreater;
using suitetest::CScratchDir;

namespace {

// Cleaving after K and R gives PEPTIDEK, SAMPLER and LVNELTEFAK. The protein itself ends in K, so
// specific digestion has no peptide with another last residue, which the last test relies on.
const std::string kProtein = "PEPTIDEKSAMPLERLVNELTEFAK";

// Leaves the creater loaded and set to cleave way 2, the non-specific one, with nothing written
// yet. The filter comes from the caller because the creater is given its address and uses it after
// this function returns.
void Configure(CPeptide2ProDatCreater &creater, CPepFilter &filter, const CScratchDir &dir)
{
    // A narrow window keeps the non-specific builds small.
    filter.SetMinPepMass(500.0);
    filter.SetMaxPepMass(520.0);
    creater.SetAAListPath(suitetest::SharePath("aa.ini"));
    creater.SetFilter(&filter);
    creater.SetCleaveWay(2);
    suitetest::StdoutOf([&] {
        creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
    });
}

// Matches on the name's prefix, so the database and the debug log in the same directory do not
// count as index files.
bool AnyIndexFile(const CScratchDir &dir)
{
    for (const auto &entry : std::filesystem::directory_iterator(dir.FsPath())) {
        const std::string strName = entry.path().filename().string();
        if (strName.rfind("db.Trypsin.", 0) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(BuilderModes, NonSpecificWithoutTheTagFlowFailsBeforeWriting)
{
    // 0 and 2 are the flows beside the tag flow; 7 shows that the refusal covers other numbers
    // too, not just those two.
    for (int nFlow : {0, 2, 7}) {
        SCOPED_TRACE(nFlow);
        CScratchDir dir(CScratchDir::ECwd::Enter);
        dir.WriteFasta("db", {kProtein});
        CPepFilter filter;
        CPeptide2ProDatCreater creater;
        Configure(creater, filter, dir);
        suitetest::CFailure failure;
        // Loading is already done in Configure, outside CatchFailure, so a failure caught here
        // comes from WritePepMassIndexs itself.
        suitetest::StdoutOf([&] { failure = suitetest::CatchFailure([&] { creater.WritePepMassIndexs(0, nFlow); }); });
        ASSERT_TRUE(failure.bThrown);
        // The whole text is compared, tabs and both values included; for flow 7 its second line
        // reads "nDatFlow = 7".
        EXPECT_EQ(failure.strWhat, "\t  at CPeptide2ProDatCreater::WritePepMassIndexs() Non-specific digestion is only "
                                   "built by the tag flow (nDatFlow = 1)!\n\t\t  nDatFlow = " +
                                       std::to_string(nFlow) + "\n\t\t  m_tCleaveWay = 2\n");
        EXPECT_EQ(failure.strErr, failure.strWhat + "\n") << "written once";
        EXPECT_FALSE(AnyIndexFile(dir));
        // The relative name works because the scratch directory was entered as the working
        // directory.
        EXPECT_EQ(suitetest::ReadFile("Peptide2ProDatCreaterDebug.txt").find("WritePepMassIndexs"), std::string::npos)
            << "no step begun";
    }
}

TEST(BuilderModes, GenerationRefusesTheSamePairWhenCalledAlone)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", {kProtein});
    CPepFilter filter;
    CPeptide2ProDatCreater creater;
    Configure(creater, filter, dir);
    suitetest::CFailure failure;
    // Calling the generation step directly bypasses the check in WritePepMassIndexs, so this
    // passes only if the step checks the pair itself.
    suitetest::StdoutOf([&] { failure = suitetest::CatchFailure([&] { creater._GenerateRePeptides(0); }); });
    ASSERT_TRUE(failure.bThrown);
    // rfind from position 0 matches only at the front, so the lines after the first are left open.
    EXPECT_EQ(failure.strWhat.rfind("\t  at CPeptide2ProDatCreater::_GenerateRePeptides() Non-specific digestion is "
                                    "only built by the tag flow (nDatFlow = 1)!\n",
                                    0),
              0u)
        << failure.strWhat;
}

TEST(BuilderModes, NonSpecificByTheTagFlowBuilds)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", {kProtein});
    CPepFilter filter;
    CPeptide2ProDatCreater creater;
    Configure(creater, filter, dir);
    suitetest::CFailure failure;
    suitetest::StdoutOf([&] { failure = suitetest::CatchFailure([&] { creater.WritePepMassIndexs(0, 1); }); });
    ASSERT_FALSE(failure.bThrown) << failure.strWhat;
    PeptideIndex::_META_HEAD head;
    const auto vRanges = suitetest::ReadIndex(dir.Dir(), "db.Trypsin.mono.meta", &head);
    // The narrow mass window leaves few enough peptides for a single range, so looking at
    // vRanges[0] covers the whole index.
    ASSERT_EQ(vRanges.size(), 1u);
    EXPECT_FALSE(vRanges[0].empty());
    bool bNonTryptic = false;
    for (const suitetest::CIndexedPep &pep : vRanges[0]) {
        EXPECT_NE(kProtein.find(pep.strSQ), std::string::npos) << pep.strSQ;
        // One peptide ending in neither K nor R is enough: it proves cuts were made away from the
        // tryptic sites.
        bNonTryptic = bNonTryptic || (pep.strSQ.back() != 'K' && pep.strSQ.back() != 'R');
    }
    EXPECT_TRUE(bNonTryptic);
}
