// The IndexBuild command as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CRun {
    int nStatus;
    std::string strOut;
};

std::string Dir()
{
    static std::string s = ::testing::TempDir() + "indexbuild_" + std::to_string(getpid()) + "/";
    return s;
}

CRun RunBuild(const std::string &strArgs)
{
    std::string strCmd = "cd '" + Dir() + "' && '" SUITE_BIN_DIR "/IndexBuild' " + strArgs + " 2>&1";
    CRun run{-1, ""};
    FILE *fp = popen(strCmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        run.strOut.append(buf, n);
    int nStatus = pclose(fp);
    run.nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return run;
}

bool Exists(const std::string &strName) { return access((Dir() + strName).c_str(), F_OK) == 0; }

class IndexBuildCmd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(std::system(("rm -rf '" + Dir() + "' && mkdir -p '" + Dir() + "'").c_str()), 0);
        std::ofstream(Dir() + "mini.fasta") << ">A\nPEPTIDEKSAMPLER\n>B\nSAMPLERLVNELTEFAK\n";
        std::ofstream(Dir() + "bad name.fasta") << ">A\nPEPTIDEK\n";
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + Dir() + "'").c_str()); }
};

} // namespace

TEST_F(IndexBuildCmd, BuildsBesideTheDatabaseAndSummarises)
{
    CRun run = RunBuild("--quiet mini.fasta");
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("peptides      6 generated, 5 distinct"), std::string::npos) << run.strOut;
    EXPECT_TRUE(Exists("mini.Trypsin.mono.meta"));
    EXPECT_TRUE(Exists("mini.Trypsin.mono.0.pep.ex.dat"));

    run = RunBuild("--quiet --peptide-only --enzyme LysC mini.fasta");
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_TRUE(Exists("mini.LysC.mono.0.pep.dat"));

    run = RunBuild("--quiet --cleave-way non --min-len 4 --max-len 6 mini.fasta");
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("using --flow tag"), std::string::npos);

    run = RunBuild("--quiet --average --cleave R --no-cleave P --enzyme-name ArgC_custom mini.fasta");
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_TRUE(Exists("mini.ArgC_custom.avrg.meta"));
}

TEST_F(IndexBuildCmd, UsageErrorsWriteNothing)
{
    const char *cases[] = {
        "",
        "missing.fasta",
        "--bogus mini.fasta",
        "--enzyme Pepsin mini.fasta",
        "--cleave K --enzyme-name ../evil mini.fasta",
        "--cleave K --enzyme-name .. mini.fasta",
        "--cleave K mini.fasta",
        "--cleave-way non --flow sequence mini.fasta",
        "--min-mass 300 mini.fasta",
        "--min-mass 5000 --max-mass 4000 mini.fasta",
        "--max-len 101 mini.fasta",
        "--memory 0 mini.fasta",
        "--memory 5000 mini.fasta",
        "--peptide-only --average mini.fasta",
        "--aa /nonexistent/aa.ini mini.fasta",
        "'bad name.fasta'",
        "--missed",
    };
    for (const char *sz : cases) {
        CRun run = RunBuild(sz);
        EXPECT_EQ(run.nStatus, 2) << sz << "\n" << run.strOut;
        EXPECT_NE(run.strOut.find("IndexBuild: "), std::string::npos) << sz;
    }
    EXPECT_FALSE(Exists("bad name.Trypsin.mono.meta"));
    EXPECT_FALSE(Exists("mini...evil.mono.meta"));
    EXPECT_EQ(RunBuild("--help").nStatus, 0);
    EXPECT_NE(RunBuild("--version").strOut.find("IndexBuild "), std::string::npos);
}

TEST_F(IndexBuildCmd, FailedBuildExitsOneWithTheFailureText)
{
    std::ofstream(Dir() + "tiny.fasta") << ">A\nGGGK\n";
    CRun run = RunBuild("--quiet tiny.fasta");
    EXPECT_EQ(run.nStatus, 1) << run.strOut;
    EXPECT_NE(run.strOut.find("Empty m_vsDatBlock"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("no peptide of the database passes the filter"), std::string::npos);
    EXPECT_FALSE(Exists("tiny.Trypsin.mono.meta"));
}

TEST_F(IndexBuildCmd, Mass2PepWritesThePairsAndCountsThem)
{
    for (const char *szArgs : {"--mass2pep mini.fasta", "--mass2pep --average --memory 1 mini.fasta"}) {
        SCOPED_TRACE(szArgs);
        CRun run = RunBuild(szArgs);
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
        // One progress line per range, none of the library's per-peptide lines.
        EXPECT_NE(run.strOut.find("mass-to-peptide index: range 1 of 1, 5 peptides, 5 distinct masses\n"),
                  std::string::npos)
            << run.strOut;
        EXPECT_NE(run.strOut.find("masses        5 distinct, in the mass-to-peptide index"), std::string::npos)
            << run.strOut;
        EXPECT_EQ(run.strOut.find("index: 558"), std::string::npos) << run.strOut;
    }
    EXPECT_TRUE(Exists("mini.Trypsin.mono.0.mass2pep.idx"));
    EXPECT_TRUE(Exists("mini.Trypsin.average.0.mass2pep.dat"));
    EXPECT_FALSE(Exists("idx.txt")); // listings only with --dump
    CRun run = RunBuild("--quiet --mass2pep mini.fasta");
    EXPECT_EQ(run.strOut.find("mass-to-peptide index: range"), std::string::npos) << run.strOut;
}
