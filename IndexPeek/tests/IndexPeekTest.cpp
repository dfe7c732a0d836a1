// IndexPeek as a user runs it: query files against a small index, result
// files compared byte for byte, console texts, exit status and key wait.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <memory>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "HandIndex.h"
#include "IndexFiles.h"
#include "Peptide2ProDatCreater.h"
#include "QueryRun.h"
#include "RunProgram.h"
#include "ScratchDir.h"
#include "TestPaths.h"

namespace {

using namespace suitetest;

const std::string PEEK = ProgramPath("IndexPeek");

bool EndsWith(const std::string &str, const std::string &strEnd)
{
    return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// One result line: each value followed by two tabs.
std::string Row(const std::vector<std::string> &vValues)
{
    std::string str;
    for (const std::string &s : vValues)
        str += s + "\t\t";
    return str + "\n";
}

const std::string HEADER = "Mass\t\tSQ\t\tLen\t\tMiss Cleavages\t\tProIDs\t\t\n";

// Starts IndexPeek in strCwd with standard input fdIn, output to files.
pid_t Start(const std::vector<std::string> &vArgs, const std::string &strCwd, int fdIn, const std::string &strOut,
            const std::string &strErr)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, strCwd.c_str());
    posix_spawn_file_actions_adddup2(&fa, fdIn, 0);
    posix_spawn_file_actions_addopen(&fa, 1, strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> vArgv{const_cast<char *>(PEEK.c_str())};
    for (const std::string &s : vArgs)
        vArgv.push_back(const_cast<char *>(s.c_str()));
    vArgv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, PEEK.c_str(), &fa, nullptr, vArgv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Exit status, or -1 when the program was still running after nSeconds (it is then killed).
int WaitFor(pid_t pid, int nSeconds)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    int nStatus = 0;
    while (waitpid(pid, &nStatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > tEnd) {
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

class IndexPeekCmd : public ::testing::Test {
protected:
    // One index for the whole suite: the runs only read it.
    static std::unique_ptr<CScratchDir> s_pDir;
    static std::string Dir() { return s_pDir->Dir(); }
    static void SetUpTestSuite()
    {
        s_pDir = std::make_unique<CScratchDir>();
        handindex::Write(Dir());
    }
    static void TearDownTestSuite() { s_pDir.reset(); }

    // A query file on the small index; strLines adds or overrides keys.
    static std::string Query(const std::string &strName, const std::string &strLines)
    {
        std::ofstream(Dir() + strName) << "[query]\npath = " << Dir() << "\nmeta_name = " << handindex::MetaName()
                                       << "\n"
                                       << strLines;
        return Dir() + strName;
    }

    // Runs in the index directory with standard input closed to the program.
    static CRun Run(const std::vector<std::string> &vArgs)
    {
        const int fdNull = open("/dev/null", O_RDONLY);
        const pid_t pid = Start(vArgs, Dir(), fdNull, Dir() + "stdout.txt", Dir() + "stderr.txt");
        close(fdNull);
        CRun run{WaitFor(pid, 30), ReadFile(Dir() + "stdout.txt"), ReadFile(Dir() + "stderr.txt")};
        return run;
    }
};

std::unique_ptr<CScratchDir> IndexPeekCmd::s_pDir;

} // namespace

TEST_F(IndexPeekCmd, WindowInsideARunOfEqualMassesOnEveryReaderKind)
{
    const std::string aRows = HEADER + Row({"700.000000", "DAHK", "4", "0", "2", "1", "3"}) +
                              Row({"700.000000", "PEPTIDE", "7", "0", "3", "4", "9", "17"}) +
                              Row({"700.000000", "MK", "2", "1", "1", "2"}) +
                              Row({"700.000000", "SEVAHRF", "7", "0", "1", "1"});
    for (const char *szReaders : {"pep_map = 1\nPro_map = 1\n", "pep_map = 0\nPro_map = 0\n", "pep_map = 2\n"}) {
        SCOPED_TRACE(szReaders);
        const std::string strQuery =
            Query("run.pquery", std::string("result_file = run.txt\nmin_mass = 700\nmax_mass = 700\n") + szReaders);
        const CRun run = Run({strQuery});
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(ReadFile(Dir() + "run.txt"), aRows);
        EXPECT_EQ(run.strErr, "\nRead pquery file from command line:\t" + strQuery + "\n");
        // Progress counts from the window's first identifier, 2.
        const std::string strHead = "Path: " + Dir() + "\nResult file name: run.txt\n\tMass: 700, 700.\n\tID: 2, 5.\n\n"
                                    "go to for\n"
                                    "\r        Processing % 0 , Current No. = 0 , size = 3 "
                                    "\r        Processing % 100 , Current No. = 2 \n";
        EXPECT_EQ(run.strOut.substr(0, strHead.size()), strHead);
        EXPECT_TRUE(std::regex_match(run.strOut.substr(strHead.size()),
                                     std::regex("Finish Read, it costs: [0-9.e-]+ s\\.\n")))
            << run.strOut;
    }
}

TEST_F(IndexPeekCmd, ColumnsAndSubstringFollowTheQuery)
{
    // Window 600-700: identifiers 1 to 5.
    const struct {
        const char *szName;
        const char *szLines;
        std::string strExpect;
    } aCases[] = {
        {"every column off",
         "show_mass = 0\nshow_sq = 0\nshow_len = 0\nshow_cleave_site = 0\nshow_pep2pro = 0\n", "\n\n\n\n\n\n"},
        {"a flag of 2 is off", "show_mass = 2\nshow_pep2pro = 2\n",
         "SQ\t\tLen\t\tMiss Cleavages\t\t\n" + Row({"WVTFI", "5", "0"}) + Row({"DAHK", "4", "0"}) +
             Row({"PEPTIDE", "7", "0"}) + Row({"MK", "2", "1"}) + Row({"SEVAHRF", "7", "0"})},
        {"sub_string", "sub_string = PEP\n", HEADER + Row({"700.000000", "PEPTIDE", "7", "0", "3", "4", "9", "17"})},
        {"sub_string is case-sensitive", "sub_string = pep\n", HEADER},
        {"sub_string nowhere", "sub_string = ZZZ\n", HEADER},
        {"flanking residues", "show_sq_ex = 1\nshow_mass = 0\nshow_cleave_site = 0\nshow_pep2pro = 0\n",
         "SQ\t\tLen\t\t\n" + Row({"K.WVTFI.S", "5"}) + Row({"-.DAHK.S", "4"}) + Row({"R.PEPTIDE.K", "7"}) +
             Row({"-.MK.W", "2"}) + Row({"K.SEVAHRF.K", "7"})},
        // WVTFI and SEVAHRF only have K beside them: the flanks are no part of the search.
        {"sub_string with flanking residues", "show_sq_ex = 5\nsub_string = K\n",
         HEADER + Row({"700.000000", "-.DAHK.S", "4", "0", "2", "1", "3"}) +
             Row({"700.000000", "-.MK.W", "2", "1", "1", "2"})},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.szName);
        const CRun run = Run({Query("cols.pquery", std::string("result_file = cols.txt\nmin_mass = 600\n"
                                                               "max_mass = 700\n") +
                                                       c.szLines)});
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(ReadFile(Dir() + "cols.txt"), c.strExpect);
        // Progress runs through the whole window whatever is kept.
        EXPECT_NE(run.strOut.find("Processing % 100 , Current No. = 3 \n"), std::string::npos) << run.strOut;
    }
}

TEST_F(IndexPeekCmd, WindowsWithoutPeptidesWriteTheHeaderOnly)
{
    for (const char *szWindow : {"min_mass = 0\nmax_mass = 499\n", "min_mass = 860\nmax_mass = 990\n",
                                 "min_mass = 900\nmax_mass = 800\n"}) {
        SCOPED_TRACE(szWindow);
        const CRun run = Run({Query("none.pquery", std::string("result_file = none.txt\n") + szWindow)});
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(ReadFile(Dir() + "none.txt"), HEADER);
        EXPECT_EQ(run.strOut.find("Processing"), std::string::npos);
        EXPECT_NE(run.strOut.find("Finish Read, it costs: "), std::string::npos);
    }
    EXPECT_NE(Run({Dir() + "none.pquery"}).strOut.find("\tID: 7, 5.\n"), std::string::npos);
}

TEST_F(IndexPeekCmd, DefaultQueryFileAndDefaultResultName)
{
    Query("task.pquery", "min_mass = 1000\nmax_mass = 1001\nshow_pep2pro = 0\n");
    std::remove((Dir() + "pquery.txt").c_str());
    const CRun run = Run({});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strErr, "\nRead default pquery file!\n");
    EXPECT_NE(run.strOut.find("Result file name: pquery.txt\n"), std::string::npos);
    EXPECT_EQ(ReadFile(Dir() + "pquery.txt"), "Mass\t\tSQ\t\tLen\t\tMiss Cleavages\t\t\n" +
                                                  Row({"1000.000000", "SEVAHR", "6", "1"}) +
                                                  Row({"1000.999990", "MK", "2", "1"}) +
                                                  Row({"1001.000000", "WVTFISLK", "8", "0"}));
}

TEST_F(IndexPeekCmd, FailuresEndWithStatusAndTrace)
{
    const std::string strAt = "\t  at IndexPeek::main() \n\n";

    CRun run = Run({Dir() + "absent.pquery"});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.strErr.find("\nRead pquery file from command line:\t" + Dir() + "absent.pquery\nCan't read pquery file: " +
                              Dir() + "absent.pquery; every parameter takes its default.\n"),
              0u)
        << run.strErr;
    EXPECT_TRUE(EndsWith(run.strErr, "Strings should not be null!\n\t\t  strWorkPath = \n\t\t  strMetaName = \n" + strAt))
        << run.strErr;
    EXPECT_NE(run.strOut.find("Path: \nResult file name: test.txt\n"), std::string::npos);
    EXPECT_FALSE(Exists(Dir() + "test.txt"));

    run = Run({Query("nometa.pquery", "meta_name = none.Trypsin.mono.meta\nresult_file = nometa.txt\n")});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_TRUE(EndsWith(run.strErr, "strMetaName = none.Trypsin.mono.meta\n" + strAt)) << run.strErr;
    EXPECT_FALSE(Exists(Dir() + "nometa.txt"));

    run = Run({Query("nodir.pquery", "result_file = nodir/out.txt\nmin_mass = 700\nmax_mass = 700\n")});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_TRUE(EndsWith(run.strErr, "\n\t  at CQueryRun::Run() can't open result file!\n\t\t  strResultFile = " + Dir() +
                                         "nodir/out.txt\n" + strAt))
        << run.strErr;

    run = Run({"a.pquery", "b.pquery"});
    EXPECT_EQ(run.nStatus, 2);
    EXPECT_EQ(run.strErr, "\ncommand line parameter error!\n");
    EXPECT_EQ(run.strOut, "");
}

TEST_F(IndexPeekCmd, WaitsForAKeyOnlyWhenInputIsATerminal)
{
    const std::string strOk = Query("wait.pquery", "result_file = wait.txt\nmin_mass = 700\nmax_mass = 700\n");
    const std::string strBad = Query("waitbad.pquery", "meta_name = none.meta\n");
    // A pipe whose writer stays open would block a read for ever.
    for (const std::string &strQuery : {strOk, strBad}) {
        int afd[2];
        ASSERT_EQ(pipe(afd), 0);
        const pid_t pid = Start({strQuery}, Dir(), afd[0], Dir() + "wait.out", Dir() + "wait.err");
        EXPECT_EQ(WaitFor(pid, 30), strQuery == strOk ? 0 : 1) << strQuery;
        close(afd[0]);
        close(afd[1]);
    }

    int fdMaster = -1, fdSlave = -1;
    ASSERT_EQ(openpty(&fdMaster, &fdSlave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = Start({strOk}, Dir(), fdSlave, Dir() + "wait.out", Dir() + "wait.err");
    for (int i = 0; i < 3000 && ReadFile(Dir() + "wait.out").find("Finish Read") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "ended without waiting for a key";
    ASSERT_EQ(write(fdMaster, "\n", 1), 1);
    EXPECT_EQ(WaitFor(pid, 30), 0);
    close(fdMaster);
    close(fdSlave);
}

// Every peptide of a builder-written index of several mass ranges whose mass
// lies in the window, read straight from its files.
TEST(IndexPeekBuiltIndex, MatchesTheIndexFilesOverSeveralRanges)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("built", {"MPEPTIDEKSAMPLERGGGGGK", "SAMPLEREPTIDEPKAGGGKLVNELTEFAK", "PEPTIDEKLVNELTEFAKWWK",
                             "MKWVTFISLLLLFSSAYSRGVFRRDAHKSEVAHRFK"});
    PeptideIndex::CPepFilter filter;
    filter.SetMaxMissedClvg(2);
    PeptideIndex::CPeptide2ProDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetMaxMemorySize(100); // a few peptides per range
    ::testing::internal::CaptureStdout();
    creater.Load(dir.Dir().c_str(), "built", "Trypsin", true, ProteinIndex::Protein_Random_Default);
    creater.WritePepMassIndexs(0, 0);
    ::testing::internal::GetCapturedStdout();
    const auto vRanges = ReadIndex(dir.Dir(), "built.Trypsin.mono.meta");
    ASSERT_GT(vRanges.size(), 2u);

    for (const auto &window : std::vector<std::pair<int, int>>{{800, 1500}, {1000, 2400}, {0, 100000}}) {
        SCOPED_TRACE(window.first);
        std::string strExpect = HEADER;
        size_t tKept = 0;
        for (const auto &vRange : vRanges) {
            for (const auto &pep : vRange) {
                const double dfMass = pep.stRec.tMass / 100000.0;
                if (dfMass < window.first || dfMass > window.second)
                    continue;
                char szMass[32];
                std::snprintf(szMass, sizeof szMass, "%.6f", dfMass);
                std::vector<std::string> v = {szMass, pep.strSQ, std::to_string(pep.strSQ.size()),
                                              std::to_string(pep.stRec.cMiss), std::to_string(pep.vtProID.size())};
                for (uint32_t t : pep.vtProID)
                    v.push_back(std::to_string(t));
                strExpect += Row(v);
                ++tKept;
            }
        }
        EXPECT_GT(tKept, 3u);
        std::ofstream(dir.Path("q.pquery")) << "[query]\npath = " << dir.Dir()
                                            << "\nmeta_name = built.Trypsin.mono.meta\nresult_file = r.txt\n"
                                            << "min_mass = " << window.first << "\nmax_mass = " << window.second
                                            << "\n";
        EXPECT_EQ(RunProgram("IndexPeek", {dir.Path("q.pquery")}).nStatus, 0);
        EXPECT_EQ(ReadFile(dir.Path("r.txt")), strExpect);
    }
}

TEST(IndexPeekProgress, HundredStepsThenTheLastLine)
{
    ::testing::internal::CaptureStdout();
    uint32_t tPercent = 0;
    for (uint32_t i = 0; i <= 200; ++i)
        CQueryRun::ShowProcess(200, i, tPercent);
    const std::string strOut = ::testing::internal::GetCapturedStdout();
    std::string strExpect;
    for (int k = 0; k <= 99; ++k)
        strExpect += "\r        Processing % " + std::to_string(k) + " , Current No. = " + std::to_string(2 * k) +
                     " , size = 200 ";
    strExpect += "\r        Processing % 100 , Current No. = 199 \n";
    EXPECT_EQ(strOut, strExpect);
    EXPECT_EQ(tPercent, 99u);
}
