// IndexBuild's command line: parsed, resolved and validated without a build.
#include <peptideindex/tools/IndexBuild/BuildPlan.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/tools/IndexBuild/ModeNames.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using PeptideIndex::BuildFlow;
using PeptideIndex::CleaveWay;
using suitetest::CScratchDir;

namespace {

class BuildPlan : public ::testing::Test {
protected:
    CScratchDir m_dir{CScratchDir::ECwd::Enter};
    void SetUp() override { m_dir.Write("db.fasta", ">A\nPEPTIDEK\n"); }

    static CBuildArgs Parse(std::vector<std::string> vArgs)
    {
        std::vector<char *> vsz = {const_cast<char *>("IndexBuild")};
        for (std::string &str : vArgs)
            vsz.push_back(&str[0]);
        return ParseBuildArgs(int(vsz.size()), vsz.data());
    }
    static CBuildPlan Plan(const std::vector<std::string> &vArgs) { return MakeBuildPlan(Parse(vArgs)); }
    // The usage error the command line meets first; empty when it is accepted.
    static std::string Refusal(const std::vector<std::string> &vArgs)
    {
        try {
            Plan(vArgs);
        } catch (const proteomics_sdk::CUsageError &e) {
            return e.what();
        }
        return "";
    }
};

} // namespace

TEST_F(BuildPlan, ModesAreResolvedByNameAndReachTheBuilderAsItsNumbers)
{
    const struct {
        std::vector<std::string> vArgs;
        CleaveWay eWay;
        BuildFlow eFlow;
        uint32_t tWay;
        int nFlow;
        size_t tNotes;
    } cases[] = {
        {{"db.fasta"}, CleaveWay::Specific, BuildFlow::Sequence, 0, 0, 0},
        {{"--cleave-way", "semi", "--flow", "tag", "db.fasta"}, CleaveWay::Semi, BuildFlow::Tag, 1, 1, 0},
        {{"--flow", "one-by-one", "db.fasta"}, CleaveWay::Specific, BuildFlow::OneByOne, 0, 2, 0},
        // Non-specific digestion takes the tag flow unasked, and says so.
        {{"--cleave-way", "non", "db.fasta"}, CleaveWay::Non, BuildFlow::Tag, 2, 1, 1},
        {{"--cleave-way", "non", "--flow", "tag", "db.fasta"}, CleaveWay::Non, BuildFlow::Tag, 2, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vArgs.front());
        const CBuildPlan plan = Plan(c.vArgs);
        EXPECT_EQ(plan.eWay, c.eWay);
        EXPECT_EQ(plan.eFlow, c.eFlow);
        EXPECT_EQ(CleaveWayNumber(plan.eWay), c.tWay);
        EXPECT_EQ(BuildFlowNumber(plan.eFlow), c.nFlow);
        EXPECT_EQ(plan.vstrNotes.size(), c.tNotes);
        // The builder's own reading of the numbers gives the same modes back.
        EXPECT_EQ(PeptideIndex::ToCleaveWay(c.tWay), c.eWay);
        EXPECT_EQ(PeptideIndex::ToBuildFlow(c.nFlow), c.eFlow);
    }
}

TEST_F(BuildPlan, TheDatabaseNamesTheIndex)
{
    CBuildPlan plan = Plan({m_dir.Path("db.fasta")});
    EXPECT_EQ(plan.strWorkDir, m_dir.Dir());
    EXPECT_EQ(plan.strDBName, "db");
    plan = Plan({"--name", "semi", "db.fasta"});
    EXPECT_EQ(plan.strWorkDir, "./");
    EXPECT_EQ(plan.strDBName, "db.semi");
    EXPECT_EQ(plan.strAlias, "db.semi.fasta");
    // The store would read a file named like the stem first.
    m_dir.Write("db", "other\n");
    EXPECT_EQ(Plan({"db.fasta"}).strDBName, "db.fasta");
}

TEST_F(BuildPlan, HelpAndVersionStopTheParseWhereTheyStand)
{
    EXPECT_EQ(Parse({"db.fasta", "--help", "--bogus"}).eAction, CBuildArgs::Action::Help);
    EXPECT_EQ(Parse({"--version", "--bogus"}).eAction, CBuildArgs::Action::Version);
    // An option before them is still checked (and takes the next word as its value).
    EXPECT_EQ(Refusal({"--bogus", "x", "--help"}), "unknown option --bogus");
    EXPECT_EQ(Refusal({"--bogus", "--help"}), "unknown option --bogus");
}

// With several faults the first in this order is reported: each option as it
// comes, then the database, the enzyme, the windows, the table, the modes.
TEST_F(BuildPlan, TheFirstFaultIsReported)
{
    const struct {
        std::vector<std::string> vArgs;
        const char *szRefusal;
    } cases[] = {
        {{"--missed"}, "option --missed needs a value"},
        {{"--bogus"}, "option --bogus needs a value"},
        {{"--missed", "x", "--bogus", "y"}, "--missed must be a whole number from 0 to 127, not 'x'"},
        {{"--cleave-way", "half", "db.fasta"}, "--cleave-way must be specific, semi or non, not 'half'"},
        {{"--cleave", "K1", "db.fasta"}, "--cleave must be residue letters, e.g. KR, not 'K1'"},
        {{"--min-mass", "300", "db.fasta"}, "--min-mass must be a number of daltons from 400 to 10000, not '300'"},
        {{"--flow", "bogus"}, "no DATABASE given"},
        {{"db.fasta", "db.fasta"}, "exactly one DATABASE expected"},
        {{"--enzyme", "Pepsin", "missing.fasta"}, "cannot find the database file missing.fasta"},
        {{"--enzyme", "Pepsin", "--min-len", "9", "--max-len", "8", "db.fasta"}, "unknown enzyme Pepsin (see --help)"},
        {{"--enzyme", "Trypsin", "--cleave", "K", "db.fasta"},
         "--enzyme cannot be combined with a custom enzyme (--cleave ...)"},
        {{"--n-term", "db.fasta"}, "a custom enzyme needs --cleave RESIDUES and --enzyme-name NAME"},
        {{"--min-len", "9", "--max-len", "8", "--aa", "none.ini", "db.fasta"},
         "the minimum of a window exceeds its maximum"},
        {{"--aa", "none.ini", "--flow", "bogus", "db.fasta"}, "cannot find the amino-acid table none.ini"},
        {{"--peptide-only", "--flow", "bogus", "db.fasta"},
         "--peptide-only builds specific, monoisotopic peptides with up to 3 missed cleavages; drop --average, "
         "--cleave-way, --missed and --flow"},
        {{"--peptide-only", "--missed", "3", "db.fasta"}, ""},
        {{"--flow", "bogus", "--cleave-way", "non", "db.fasta"}, "invalid value for --flow: bogus"},
        {{"--cleave-way", "non", "--flow", "sequence", "db.fasta"},
         "non-specific digestion is only built by the tag flow (--flow tag)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szRefusal);
        EXPECT_EQ(Refusal(c.vArgs), c.szRefusal);
    }
}

// A name too long for a file of the index is refused before the build, not when its last file
// (DB.ENZYME.average.N.mass2pep.idx.part, 255 characters at most) cannot be created.
TEST_F(BuildPlan, NamesTooLongForTheIndexFilesAreRefusedUpFront)
{
    const auto fnCustom = [](size_t tLen) {
        return std::vector<std::string>{"--cleave", "K", "--enzyme-name", std::string(tLen, 'E'), "db.fasta"};
    };
    EXPECT_EQ(Refusal(fnCustom(255 - 2 - 1 - 30)), ""); // "db" "." ".average.255.mass2pep.idx.part"
    EXPECT_NE(Refusal(fnCustom(255 - 2 - 1 - 30 + 1)).find("would be longer than 255 characters"), std::string::npos);
    EXPECT_NE(Refusal({"--name", std::string(240, 'n'), "db.fasta"}).find("choose a shorter --enzyme-name or --name"),
              std::string::npos);
}
