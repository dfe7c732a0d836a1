// IndexPeek as a user runs it: query files against a small index, result
// files compared byte for byte, console texts, exit status and key wait.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <pty.h>
#include <memory>
#include <regex>
#include <sstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <peptideindex/testsupport/HandIndex.h>
#include <peptideindex/testsupport/IndexFiles.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/builder/PeptideDatCreater.h>
#include <peptideindex/IndexPeek/QueryRun.h>
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

namespace {

using namespace suitetest;

// Kept for the whole program run, since Start takes a raw pointer into it for the argument list.
const std::string PEEK = ProgramPath("IndexPeek");

bool EndsWith(const std::string &str, const std::string &strEnd)
{
    // The length test comes first, so the subtraction cannot wrap when strEnd is the longer one.
    return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// One result line: each value followed by two tabs.
std::string Row(const std::vector<std::string> &vValues)
{
    // Row({"MK", "2"}) gives "MK\t\t2\t\t\n": the tabs follow the last value too, and an empty
    // list gives a bare newline.
    std::string str;
    for (const std::string &s : vValues)
        str += s + "\t\t";
    return str + "\n";
}

// The error stream of a refused run: the query file's line, then one message.
std::string Refusal(const std::string &strQuery, const std::string &strMessage)
{
    // Callers compare the whole stream with this text, so a second message or a library trace
    // makes them fail.
    return "\nRead pquery file from command line:\t" + strQuery + "\nIndexPeek: " + strMessage + "\n";
}

size_t Count(const std::string &str, const std::string &strPart)
{
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping occurrences count as well.
    for (size_t t = str.find(strPart); t != std::string::npos; t = str.find(strPart, t + 1))
        ++n;
    return n;
}

// The columns shown when a query sets no show_ key. ProIDs stands over a varying number of values:
// the count, then each identifier.
const std::string HEADER = "Mass\t\tSQ\t\tLen\t\tMiss Cleavages\t\tProIDs\t\t\n";

// Starts IndexPeek in strCwd with standard input fdIn, output to files.
pid_t Start(const std::vector<std::string> &vArgs, const std::string &strCwd, int fdIn, const std::string &strOut,
            const std::string &strErr)
{
    // The actions run in the child in the order they are added, so the directory is changed before
    // the output files are opened.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, strCwd.c_str());
    posix_spawn_file_actions_adddup2(&fa, fdIn, 0);
    posix_spawn_file_actions_addopen(&fa, 1, strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn wants pointers to non-const characters but does not change the strings. They
    // belong to PEEK and vArgs, which outlive the call.
    std::vector<char *> vArgv{const_cast<char *>(PEEK.c_str())};
    for (const std::string &s : vArgs)
        vArgv.push_back(const_cast<char *>(s.c_str()));
    // The argument list must end in a null pointer.
    vArgv.push_back(nullptr);
    pid_t pid = -1;
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(posix_spawn(&pid, PEEK.c_str(), &fa, nullptr, vArgv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Exit status, or -1 when the program was still running after nSeconds (it is then killed).
int WaitFor(pid_t pid, int nSeconds)
{
    // The steady clock does not jump when the system time is set, so the limit holds.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    int nStatus = 0;
    // With WNOHANG, waitpid gives 0 as long as the child runs and its process number once it has
    // ended.
    while (waitpid(pid, &nStatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > tEnd) {
            kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise stay behind as a zombie.
            waitpid(pid, &nStatus, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A program ended by a signal gives -1 as well, so a crash cannot pass for an exit status.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// Runs the program on one hand-written index shared by the tests. Query files, results and
// captured output all land in the index folder, so a test that checks whether a file exists must
// use a name of its own or remove the file first. Run overwrites stdout.txt and stderr.txt each
// time.
class IndexPeekCmd : public ::testing::Test {
protected:
    // One index for the whole suite: the runs only read it.
    static std::unique_ptr<CScratchDir> s_pDir;
    // Ends in a slash: file names are appended to it directly throughout.
    static std::string Dir() { return s_pDir->Dir(); }
    static void SetUpTestSuite()
    {
        s_pDir = std::make_unique<CScratchDir>();
        handindex::Write(Dir());
    }
    // Lets go of the folder when the suite ends instead of at program exit.
    static void TearDownTestSuite() { s_pDir.reset(); }

    // A query file on the small index; strLines adds or overrides keys.
    static std::string Query(const std::string &strName, const std::string &strLines)
    {
        // strLines goes last, so a meta_name given there takes the place of the one written here.
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before its name is returned.
        std::ofstream(Dir() + strName) << "[query]\npath = " << Dir() << "\nmeta_name = " << handindex::MetaName()
                                       << "\n"
                                       << strLines;
        return Dir() + strName;
    }

    // Runs in the index directory with standard input closed to the program.
    static CRun Run(const std::vector<std::string> &vArgs)
    {
        // A read from /dev/null ends at once, so a program that did ask for a key would not hang
        // here.
        const int fdNull = open("/dev/null", O_RDONLY);
        const pid_t pid = Start(vArgs, Dir(), fdNull, Dir() + "stdout.txt", Dir() + "stderr.txt");
        // The child has its own copy of the descriptor by now.
        close(fdNull);
        // Values in braces are evaluated from left to right, so the program has ended before its
        // output files are read.
        CRun run{WaitFor(pid, 30), ReadFile(Dir() + "stdout.txt"), ReadFile(Dir() + "stderr.txt")};
        return run;
    }
};

std::unique_ptr<CScratchDir> IndexPeekCmd::s_pDir;

} // namespace

TEST_F(IndexPeekCmd, WindowInsideARunOfEqualMassesOnEveryReaderKind)
{
    // Four peptides share the mass 700, and both window bounds fall on it. Losing the first or
    // last of the run, or changing their order, shows as a difference.
    const std::string aRows = HEADER + Row({"700.000000", "DAHK", "4", "0", "2", "1", "3"}) +
                              Row({"700.000000", "PEPTIDE", "7", "0", "3", "4", "9", "17"}) +
                              Row({"700.000000", "MK", "2", "1", "1", "2"}) +
                              Row({"700.000000", "SEVAHRF", "7", "0", "1", "1"});
    // The three settings reach the mapped and the disk readers. A pep_map of 2 is not 1 and so
    // means disk, with Pro_map left at its default.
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
                                    "\r        Processing % 0 , Current No. = 0 , size = 3 "
                                    "\r        Processing % 100 , Current No. = 2 \n";
        // The total is 5 - 2 = 3, so the step 3 / 100 is 0. Position 0 matches 0 * 0 and prints 0
        // %, position 1 prints nothing, and position 2 prints the last line because 2 + 1 equals
        // the total.
        EXPECT_EQ(run.strOut.substr(0, strHead.size()), strHead);
        // The time taken differs from run to run, so just its form is checked.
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
        // With every column off, the header and the five peptides shrink to six bare newlines. In
        // the flanking cases the SQ column grows, but Len stays that of the bare peptide:
        // "K.WVTFI.S" has length 5.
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
        // From 600 the window also takes in WVTFI, identifier 1. The progress total is then 5 - 1
        // = 4, and the last line names position 3.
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
    // The first window ends below the lightest peptide; the second lies in the gap between SAMPLER
    // at 850.5 and SEVAHR at 1000.
    for (const char *szWindow : {"min_mass = 0\nmax_mass = 499\n", "min_mass = 860\nmax_mass = 990\n"}) {
        SCOPED_TRACE(szWindow);
        const CRun run = Run({Query("none.pquery", std::string("result_file = none.txt\n") + szWindow)});
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(ReadFile(Dir() + "none.txt"), HEADER);
        // Progress is printed from inside the peptide loop, which an empty window does not enter.
        EXPECT_EQ(run.strOut.find("Processing"), std::string::npos);
        EXPECT_NE(run.strOut.find("Finish Read, it costs: "), std::string::npos);
    }
    // none.pquery still holds the second window. Its low identifier, 7, is the first peptide above
    // the gap and its high one, 6, the last below it, which is how an empty window appears.
    EXPECT_NE(Run({Dir() + "none.pquery"}).strOut.find("\tID: 7, 6.\n"), std::string::npos);
}

TEST_F(IndexPeekCmd, DefaultQueryFileAndDefaultResultName)
{
    // Run starts the program in the index folder, where it looks for ./task.pquery when given no
    // argument. No result_file is set, so the default name is used too.
    Query("task.pquery", "min_mass = 1000\nmax_mass = 1001\nshow_pep2pro = 0\n");
    // Removes what an earlier test may have left, so the text read below must come from this run.
    std::remove((Dir() + "pquery.txt").c_str());
    const CRun run = Run({});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strErr, "\nRead default pquery file!\n");
    EXPECT_NE(run.strOut.find("Result file name: pquery.txt\n"), std::string::npos);
    // Both bounds are inclusive: 1000.000000 and 1001.000000 are kept, as is 1000.999990 between
    // them. The ProIDs column is missing because the query sets show_pep2pro to 0.
    EXPECT_EQ(ReadFile(Dir() + "pquery.txt"), "Mass\t\tSQ\t\tLen\t\tMiss Cleavages\t\t\n" +
                                                  Row({"1000.000000", "SEVAHR", "6", "1"}) +
                                                  Row({"1000.999990", "MK", "2", "1"}) +
                                                  Row({"1001.000000", "WVTFISLK", "8", "0"}));
}

TEST_F(IndexPeekCmd, FailuresEndWithStatusAndOneMessage)
{
    // The last entry of the library's trace. What follows it must be the single closing message.
    const std::string strAt = "\t  at IndexPeek::main() \n\n";

    CRun run = Run({Dir() + "absent.pquery"});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.strErr, Refusal(Dir() + "absent.pquery",
                                  "cannot read the query file " + Dir() +
                                      "absent.pquery (No such file or directory); give a query file: IndexPeek "
                                      "QUERY_FILE (default ./task.pquery)"));
    // The file is refused before Run prints its first line.
    EXPECT_EQ(run.strOut, "");
    EXPECT_FALSE(Exists(Dir() + "test.txt"));

    // A library failure: its trace once, then what to do.
    const std::string strQuery =
        Query("nometa.pquery", "meta_name = none.Trypsin.mono.meta\nresult_file = nometa.txt\n");
    run = Run({strQuery});
    EXPECT_EQ(run.nStatus, 1);
    // In the trace and in the message.
    EXPECT_EQ(Count(run.strErr, "strFileName = " + Dir() + "none.Trypsin.mono.meta"), 2u) << run.strErr;
    EXPECT_EQ(Count(run.strErr, "Cannot open file!"), 2u) << run.strErr;
    EXPECT_TRUE(EndsWith(run.strErr, strAt + "IndexPeek: cannot read the index: CMetaReader::OpenFile() Cannot "
                                             "open file! (strFileName = " + Dir() +
                                             "none.Trypsin.mono.meta); check path and meta_name in " + strQuery +
                                             " (an index built by IndexBuild, its database beside it), or rebuild "
                                             "a damaged index.\n"))
        << run.strErr;
    // The meta file is read before the result file is created, so this failure leaves nothing
    // behind.
    EXPECT_FALSE(Exists(Dir() + "nometa.txt"));

    // The index and the window are good, and the run gets as far as creating the temporary file in
    // a folder that does not exist. The message must give the result's own name, not the hidden
    // temporary one.
    run = Run({Query("nodir.pquery", "result_file = nodir/out.txt\nmin_mass = 700\nmax_mass = 700\n")});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_TRUE(EndsWith(run.strErr, "\nIndexPeek: cannot create the result file " + Dir() +
                                         "nodir/out.txt (No such file or directory); check path and result_file in the "
                                         "query file\n"))
        << run.strErr;

    // Neither file exists, yet neither is mentioned: the number of arguments is refused first.
    // Status 2 sets wrong usage apart from a failed query, which gives 1.
    run = Run({"a.pquery", "b.pquery"});
    EXPECT_EQ(run.nStatus, 2);
    EXPECT_EQ(run.strErr, "\ncommand line parameter error!\n");
    EXPECT_EQ(run.strOut, "");
}

TEST_F(IndexPeekCmd, InvalidQueryValuesAreRefusedByKeyAndValue)
{
    // A valid index for the cases whose fault lies in another key, so that path and meta_name
    // cannot be what is refused.
    const std::string strIndex = "path = " + Dir() + "\nmeta_name = " + handindex::MetaName() + "\n";
    const std::string strQ = Dir() + "bad.pquery";
    const struct {
        const char *szName;
        // Written out in full, as Query would supply the section, path or meta_name that some
        // cases leave out. The value 4294967296 is one more than 32 bits can hold. max_len is
        // checked although a run ignores it, and Pro_map is reported in lower case.
        std::string strText; // the whole query file
        std::string strMessage;
    } aCases[] = {
        {"letters", "[query]\n" + strIndex + "min_mass = abc\n",
         "min_mass = abc in " + strQ + " is not a whole number; write whole daltons, e.g. 1000"},
        {"negative", "[query]\n" + strIndex + "max_mass = -1\n",
         "max_mass = -1 in " + strQ + " is not a whole number; write whole daltons, e.g. 1000"},
        {"fraction", "[query]\n" + strIndex + "min_mass = 12.7\n",
         "min_mass = 12.7 in " + strQ + " is not a whole number; write whole daltons, e.g. 1000"},
        {"beyond 32 bits", "[query]\n" + strIndex + "max_mass = 4294967296\n",
         "max_mass = 4294967296 in " + strQ + " is too large; write whole daltons, e.g. 1000"},
        {"unused number", "[query]\n" + strIndex + "max_len = ten\n",
         "max_len = ten in " + strQ + " is not a whole number; write a whole number from 0 up"},
        {"switch", "[query]\n" + strIndex + "show_mass = yes\n",
         "show_mass = yes in " + strQ + " is not a whole number; write 1 to switch it on or 0 to switch it off"},
        {"keys are case-blind", "[query]\n" + strIndex + "Pro_map = on\n",
         "pro_map = on in " + strQ + " is not a whole number; write 1 to switch it on or 0 to switch it off"},
        {"bounds the wrong way round", "[query]\n" + strIndex + "min_mass = 900\nmax_mass = 800\n",
         "min_mass = 900 is above max_mass = 800 in " + strQ + "; give the lower bound as min_mass"},
        {"no path", "[query]\nmeta_name = db.Trypsin.mono.meta\n",
         "path is missing in " + strQ + "; give the folder of the index, e.g. path = ./"},
        {"empty path", "[query]\npath =\nmeta_name = db.Trypsin.mono.meta\n",
         "path is missing in " + strQ + "; give the folder of the index, e.g. path = ./"},
        {"path no folder", "[query]\npath = " + Dir() + "db.fasta\nmeta_name = db.Trypsin.mono.meta\n",
         "path = " + Dir() + "db.fasta in " + strQ + " is not a folder; give the folder that holds the index"},
        {"no meta_name", "[query]\npath = " + Dir() + "\n",
         "meta_name is missing in " + strQ + "; name the index's meta file, e.g. meta_name = DB.Trypsin.mono.meta"},
        {"no section", "[task]\n" + strIndex,
         "the query file " + strQ + " has no [query] section; put its keys below a line [query]"},
        {"result a folder", "[query]\n" + strIndex + "result_file = out/\n",
         "result_file = out/ in " + strQ + " names a folder; name the file to write, e.g. result_file = pquery.txt"},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.szName);
        // None of these queries gets a result, so a pquery.txt found after the run must have been
        // written by it. An older one would spoil that check.
        std::remove((Dir() + "pquery.txt").c_str());
        std::ofstream(strQ) << c.strText;
        const CRun run = Run({strQ});
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_EQ(run.strErr, Refusal(strQ, c.strMessage));
        // The refusal comes before the path and the result name are printed.
        EXPECT_EQ(run.strOut, "");
        EXPECT_FALSE(Exists(Dir() + "pquery.txt"));
    }
}

TEST_F(IndexPeekCmd, PathWithoutSlashNamesTheFolderAndAnAbsoluteResultIsTakenAsIs)
{
    CScratchDir other;
    // The folder without its closing slash, as a user may type it.
    const std::string strDir = Dir().substr(0, Dir().size() - 1);
    // One name relative to the index folder and one absolute name in another folder, which must
    // not get the path put in front.
    for (const std::string &strResult : {std::string("inside.txt"), other.Path("abs.txt")}) {
        SCOPED_TRACE(strResult);
        // Written directly, because Query always gives the path with its slash.
        WriteFile(Dir() + "slash.pquery", "[query]\npath = " + strDir + "\nmeta_name = " + handindex::MetaName() +
                                              "\nresult_file = " + strResult + "\nmin_mass = 1001\nmax_mass = 1001\n");
        const CRun run = Run({Dir() + "slash.pquery"});
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        const std::string strWritten = strResult == "inside.txt" ? Dir() + strResult : strResult;
        EXPECT_EQ(ReadFile(strWritten), HEADER + Row({"1001.000000", "WVTFISLK", "8", "0", "1", "2"}));
    }
    // Joining path and name without a slash would have put the result beside the folder, under the
    // folder's name run together with inside.txt.
    EXPECT_FALSE(Exists(strDir + "inside.txt"));
}

TEST_F(IndexPeekCmd, WaitsForAKeyOnlyWhenInputIsATerminal)
{
    // A good and a failing query, since the program could wait for a key at either end.
    const std::string strOk = Query("wait.pquery", "result_file = wait.txt\nmin_mass = 700\nmax_mass = 700\n");
    const std::string strBad = Query("waitbad.pquery", "meta_name = none.meta\n");
    // A pipe whose writer stays open would block a read for ever.
    for (const std::string &strQuery : {strOk, strBad}) {
        int afd[2];
        ASSERT_EQ(pipe(afd), 0);
        const pid_t pid = Start({strQuery}, Dir(), afd[0], Dir() + "wait.out", Dir() + "wait.err");
        // A program that read from the pipe would block until the limit, and WaitFor would give
        // -1, which matches neither expected status.
        EXPECT_EQ(WaitFor(pid, 30), strQuery == strOk ? 0 : 1) << strQuery;
        // Both ends stay open until the program has ended; closing the writer earlier would let a
        // read return.
        close(afd[0]);
        close(afd[1]);
    }

    int fdMaster = -1, fdSlave = -1;
    // A pseudo-terminal: the program gets the slave end as standard input and sees a terminal,
    // while the test types on the master end.
    ASSERT_EQ(openpty(&fdMaster, &fdSlave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = Start({strOk}, Dir(), fdSlave, Dir() + "wait.out", Dir() + "wait.err");
    // Waits up to 3000 times 10 ms, 30 seconds, for the closing line that comes before the wait
    // for a key.
    for (int i = 0; i < 3000 && ReadFile(Dir() + "wait.out").find("Finish Read") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Gives a program that does not wait time to exit, so that the next check can catch it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // With WNOHANG a result of 0 means that the child is still running.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "ended without waiting for a key";
    // A newline is sent because a terminal in its usual line mode passes input on when the line is
    // complete.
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
    // The low limit forces the builder to split this small database into several ranges.
    creater.SetMaxMemorySize(100); // a few peptides per range
    ::testing::internal::CaptureStdout();
    creater.Load(dir.Dir().c_str(), "built", "Trypsin", true, ProteinIndex::Protein_Random_Default);
    creater.WritePepMassIndexs(0, 0);
    ::testing::internal::GetCapturedStdout();
    const auto vRanges = ReadIndex(dir.Dir(), "built.Trypsin.mono.meta");
    // Without several ranges the windows below would not cross a border between them, and the test
    // would prove little.
    ASSERT_GT(vRanges.size(), 2u);

    // Two windows that overlap and one wide enough for the whole index.
    for (const auto &window : std::vector<std::pair<int, int>>{{800, 1500}, {1000, 2400}, {0, 100000}}) {
        SCOPED_TRACE(window.first);
        std::string strExpect = HEADER;
        size_t tKept = 0;
        for (const auto &vRange : vRanges) {
            for (const auto &pep : vRange) {
                // The files store masses as whole numbers of 1/100000 dalton, so 70000000 stands
                // for 700.
                const double dfMass = pep.stRec.tMass / 100000.0;
                // Both bounds are inclusive, as in the program.
                if (dfMass < window.first || dfMass > window.second)
                    continue;
                char szMass[32];
                // Formatted with printf, which checks independently that the program's own number
                // conversion gives the same digits.
                std::snprintf(szMass, sizeof szMass, "%.6f", dfMass);
                std::vector<std::string> v = {szMass, pep.strSQ, std::to_string(pep.strSQ.size()),
                                              std::to_string(pep.stRec.cMiss), std::to_string(pep.vtProID.size())};
                for (uint32_t t : pep.vtProID)
                    v.push_back(std::to_string(t));
                // Rows are added range by range in file order, so the comparison also fixes the
                // order of the result lines.
                strExpect += Row(v);
                ++tKept;
            }
        }
        // Guards against a window that matches nothing, where comparing two bare headers would
        // pass.
        EXPECT_GT(tKept, 3u);
        std::ofstream(dir.Path("q.pquery")) << "[query]\npath = " << dir.Dir()
                                            << "\nmeta_name = built.Trypsin.mono.meta\nresult_file = r.txt\n"
                                            << "min_mass = " << window.first << "\nmax_mass = " << window.second
                                            << "\n";
        EXPECT_EQ(RunProgram("IndexPeek", {dir.Path("q.pquery")}).nStatus, 0);
        EXPECT_EQ(ReadFile(dir.Path("r.txt")), strExpect);
    }
}

namespace {

// Every file of a folder (symlinks followed) with its contents.
std::map<std::string, std::string> Snapshot(const CScratchDir &dir)
{
    std::map<std::string, std::string> map;
    // Keyed by file name, so comparing two snapshots shows added, removed and changed files. A
    // link to a folder is not a regular file and is passed over.
    for (const auto &entry : std::filesystem::directory_iterator(dir.FsPath()))
        if (entry.is_regular_file())
            map[entry.path().filename().string()] = ReadFile(entry.path().string());
    return map;
}

// Names of the hidden files of a folder: a temporary result left behind.
std::vector<std::string> Hidden(const CScratchDir &dir)
{
    std::vector<std::string> v;
    // CResultFile names its temporary file with a leading dot, such as ".r.txt." and six
    // characters, which is what this looks for. The iterator itself leaves out "." and "..".
    for (const auto &entry : std::filesystem::directory_iterator(dir.FsPath()))
        if (entry.path().filename().string()[0] == '.')
            v.push_back(entry.path().filename().string());
    return v;
}

} // namespace

TEST(IndexPeekResult, NeverReplacesTheIndexItsDatabaseOrTheQuery)
{
    CScratchDir dir, other;
    handindex::Write(dir.Dir());
    // Three ways to reach an index file under a foreign name: a symbolic link, a hard link and a
    // linked folder. Comparing path texts would miss all of them.
    std::filesystem::create_symlink(dir.Path("db.fasta"), other.Path("link.fasta"));
    std::filesystem::create_hard_link(dir.Path("db.Trypsin.mono.1.pep2pro.dat"), other.Path("hard.dat"));
    std::filesystem::create_directory_symlink(dir.FsPath(), other.Path("idx"));
    const std::string strQ = dir.Path("q.pquery");
    const std::string strDB = "the index's protein database", strIndex = "a file of the index";
    const struct {
        // strResult is the name in the query and strOver the name the message must give. For
        // link.fasta and hard.dat that is the index's own file; for the path through idx it is the
        // path as given.
        std::string strResult, strOver, strWhat;
    } aCases[] = {
        {"db.fasta", dir.Path("db.fasta"), strDB},
        {"./db.fasta", dir.Path("./db.fasta"), strDB},
        {"db", dir.Path("db"), strDB}, // the readers' other names for it, present or not
        {"db.fa", dir.Path("db.fa"), strDB},
        {"db.Trypsin.mono.meta", dir.Path("db.Trypsin.mono.meta"), "the index's meta file"},
        {"db.Trypsin.mono.meta.txt", dir.Path("db.Trypsin.mono.meta.txt"), strIndex},
        {"db.Trypsin.mono.0.pep.ex.dat", dir.Path("db.Trypsin.mono.0.pep.ex.dat"), strIndex},
        {"db.Trypsin.mono.1.pep2pro.dat", dir.Path("db.Trypsin.mono.1.pep2pro.dat"), strIndex},
        {"db.Trypsin.mono.0.mass2pep.idx", dir.Path("db.Trypsin.mono.0.mass2pep.idx"), strIndex},
        {"q.pquery", strQ, "the query file itself"},
        {other.Path("link.fasta"), dir.Path("db.fasta"), strDB},
        {other.Path("hard.dat"), dir.Path("db.Trypsin.mono.1.pep2pro.dat"), strIndex},
        {other.Path("idx/db.Trypsin.mono.meta"), other.Path("idx/db.Trypsin.mono.meta"), "the index's meta file"},
    };
    const std::string strQuery = "[query]\npath = " + dir.Dir() + "\nmeta_name = db.Trypsin.mono.meta\nresult_file = ";
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.strResult);
        WriteFile(strQ, strQuery + c.strResult + "\n");
        // Taken after the query file is written, so that change does not count as one made by the
        // run.
        const auto before = Snapshot(dir), beforeOther = Snapshot(other);
        const CRun run = RunProgram("IndexPeek", {strQ});
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_EQ(run.strErr, Refusal(strQ, "result_file = " + c.strResult + " in " + strQ + " would write over " +
                                                c.strOver + ", " + c.strWhat + "; choose another result_file"));
        EXPECT_EQ(Snapshot(dir), before);
        EXPECT_EQ(Snapshot(other), beforeOther);
        // Snapshot reads through links and cannot tell a link from a copy. A rename onto
        // link.fasta would replace the link itself.
        EXPECT_TRUE(std::filesystem::is_symlink(other.Path("link.fasta")));
    }

    // The default name too.
    const std::string strDefault = dir.Path("pquery.txt");
    // The query file itself bears the default result name and sets no result_file, so the result
    // would land on it.
    WriteFile(strDefault, "[query]\npath = " + dir.Dir() + "\nmeta_name = db.Trypsin.mono.meta\n");
    const CRun run = RunProgram("IndexPeek", {strDefault});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.strErr, Refusal(strDefault, "the default result file pquery.txt (no result_file in " + strDefault +
                                                  ") would write over " + strDefault +
                                                  ", the query file itself; choose another result_file"));
}

TEST(IndexPeekResult, AFailedRunKeepsTheEarlierResultAndLeavesNoTemporaryFile)
{
    CScratchDir dir;
    handindex::Write(dir.Dir());
    const std::string strQ = dir.Write("q.pquery", "[query]\npath = " + dir.Dir() +
                                                       "\nmeta_name = db.Trypsin.mono.meta\nresult_file = r.txt\n");
    CRun run = RunProgram("IndexPeek", {strQ});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    // The header and 11 peptides, one line each.
    EXPECT_EQ(Count(ReadFile(dir.Path("r.txt")), "\n"), 12u);
    EXPECT_EQ(Hidden(dir), std::vector<std::string>{});

    // The first protein list names protein 120 of 18: the run fails once the result is begun.
    WriteFile(dir.Path("r.txt"), "earlier\n");
    {
        // Opened for reading and writing, since opening for writing alone would empty the file.
        // One byte is changed and the rest stays a valid index.
        std::fstream list(dir.Path("db.Trypsin.mono.0.pep2pro.dat"), std::ios::in | std::ios::out | std::ios::binary);
        list.seekp(4);
        list.put(120);
    }
    run = RunProgram("IndexPeek", {strQ});
    EXPECT_EQ(run.nStatus, 1);
    // Once in the library's trace and once in the closing message; the trace itself is printed a
    // single time.
    EXPECT_EQ(Count(run.strErr, "Protein list names a protein beyond the database!"), 2u) << run.strErr;
    EXPECT_EQ(Count(run.strErr, "at IndexPeek::main()"), 1u) << run.strErr;
    EXPECT_NE(run.strErr.find("\nIndexPeek: cannot read the index: "), std::string::npos) << run.strErr;
    // The run failed before Commit, so nothing was renamed over the old text.
    EXPECT_EQ(ReadFile(dir.Path("r.txt")), "earlier\n");
    // The destructor of CResultFile removed the temporary file while the exception passed through
    // Run.
    EXPECT_EQ(Hidden(dir), std::vector<std::string>{});
}

// A peptide-only index (several ranges) has no mass lookup, protein lists or
// flanks: each window holds exactly the peptides of the whole index inside it.
TEST(IndexPeekBuiltIndex, PeptideOnlyIndexGivesTheColumnsItHas)
{
    CScratchDir dirPep(CScratchDir::ECwd::Enter);
    dirPep.WriteFasta("built", {"MPEPTIDEKSAMPLERGGGGGK", "SAMPLEREPTIDEPKAGGGKLVNELTEFAK", "PEPTIDEKLVNELTEFAKWWK",
                                "MKWVTFISLLLLFSSAYSRGVFRRDAHKSEVAHRFK"});
    PeptideIndex::CPepFilter filter;
    filter.SetMaxMissedClvg(2);
    PeptideIndex::CPeptideDatCreater creater;
    creater.SetFilter(&filter);
    // Kept small so that the index gets more than one range, which is asserted below.
    creater.SetMaxMemorySize(12);
    ::testing::internal::CaptureStdout();
    creater.Load(dirPep.Dir().c_str(), "built", "Trypsin", true, ProteinIndex::Protein_Random_Default);
    creater.WritePepMassIndexs(0);
    ::testing::internal::GetCapturedStdout();
    // The program's own meta reader supplies the number of peptides to expect.
    PeptideIndex::CMetaReader meta;
    meta.Load(dirPep.Dir(), "built.Trypsin.mono.meta");
    meta.CloseFile();
    ASSERT_GT(meta.GetMetaItems().size(), 1u);
    // Each call rewrites the same q.pquery and gives its path, so a query must be run before the
    // next one is made.
    auto fnQuery = [&](const std::string &strLines) {
        return dirPep.Write("q.pquery", "[query]\npath = " + dirPep.Dir() +
                                            "\nmeta_name = built.Trypsin.mono.meta\nresult_file = r.txt\n" + strLines);
    };

    // No show_ key is given, so show_pep2pro is on by default. The program then drops the column
    // and says so instead of refusing.
    CRun run = RunProgram("IndexPeek", {fnQuery("min_mass = 0\nmax_mass = 100000\n")});
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_NE(run.strOut.find("built.Trypsin.mono.meta is a peptide-only index: no protein lists to show.\n"),
              std::string::npos)
        << run.strOut;
    // The result for the whole index becomes the reference from which the rows of the narrower
    // windows are picked.
    std::istringstream all(ReadFile(dirPep.Path("r.txt")));
    std::string strLine;
    std::getline(all, strLine);
    ASSERT_EQ(strLine + "\n", "Mass\t\tSQ\t\tLen\t\tMiss Cleavages\t\t\n");
    std::vector<std::pair<double, std::string>> vRows;
    // stod stops at the first tab and so yields the mass column. getline drops the newline, which
    // is put back for the later comparison.
    while (std::getline(all, strLine))
        vRows.emplace_back(std::stod(strLine), strLine + "\n");
    // A peptide lost or doubled at the border of two ranges would change this count.
    EXPECT_EQ(vRows.size(), meta.GetMetaHead().tUniquePepSQNum);
    // Pairs compare by mass first and then by the line's text, so peptides of equal mass must be
    // in text order.
    EXPECT_TRUE(std::is_sorted(vRows.begin(), vRows.end()));

    // 909 holds two peptides of equal mass; 1180 none.
    for (const auto &window : std::vector<std::pair<int, int>>{{800, 1500}, {909, 909}, {1180, 1180}, {0, 413}}) {
        SCOPED_TRACE(window.first);
        std::string strExpect = "Mass\t\tSQ\t\tLen\t\tMiss Cleavages\t\t\n";
        // The expected rows come from the reference in its own order, and the window's bounds are
        // inclusive.
        for (const auto &row : vRows)
            if (row.first >= window.first && row.first <= window.second)
                strExpect += row.second;
        run = RunProgram("IndexPeek", {fnQuery("min_mass = " + std::to_string(window.first) + "\nmax_mass = " +
                                               std::to_string(window.second) + "\n")});
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_EQ(ReadFile(dirPep.Path("r.txt")), strExpect);
    }

    // Asked for by name, what the index lacks is refused.
    for (const char *szKey : {"show_pep2pro", "show_sq_ex"}) {
        const std::string strQ = fnQuery(std::string(szKey) + " = 1\n");
        run = RunProgram("IndexPeek", {strQ});
        EXPECT_EQ(run.nStatus, 1);
        // One side is made a std::string because == between two character pointers compares
        // addresses, not text.
        const std::string strLacks = szKey == std::string("show_pep2pro") ? "protein lists" : "flanking residues";
        EXPECT_TRUE(EndsWith(run.strErr, "\nIndexPeek: " + std::string(szKey) + " = 1 in " + strQ +
                                             ": built.Trypsin.mono.meta is a peptide-only index (IndexBuild "
                                             "--peptide-only), without " +
                                             strLacks + "; set " + szKey +
                                             " = 0, or query an index built without --peptide-only\n"))
            << run.strErr;
    }
}

TEST(IndexPeekProgress, HundredStepsThenTheLastLine)
{
    ::testing::internal::CaptureStdout();
    uint32_t tPercent = 0;
    // Goes one position past the total's last, as Run does when its total is the high identifier
    // minus the low one. Position 200 must print nothing.
    for (uint32_t i = 0; i <= 200; ++i)
        CQueryRun::ShowProcess(200, i, tPercent);
    const std::string strOut = ::testing::internal::GetCapturedStdout();
    std::string strExpect;
    // The step is 200 / 100 = 2, so percent k appears at position 2k, up to 99 at position 198.
    for (int k = 0; k <= 99; ++k)
        strExpect += "\r        Processing % " + std::to_string(k) + " , Current No. = " + std::to_string(2 * k) +
                     " , size = 200 ";
    strExpect += "\r        Processing % 100 , Current No. = 199 \n";
    EXPECT_EQ(strOut, strExpect);
    // The count stops at 99, since 100 is printed by the separate last line.
    EXPECT_EQ(tPercent, 99u);
}

TEST_F(IndexPeekCmd, ModificationKeysAddTheModifiedColumn)
{
    // SAMPLER (850.5 Da) with +100 on its serine; the mass column is the modified mass.
    CRun run = Run({Query("mods.pquery", "result_file = mods.txt\nmin_mass = 950\nmax_mass = 951\n"
                                         "var_mod = 100@S, Acetyl\nmax_mods = 1\nmax_isoforms = 5\n")});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    // 850.5 + 100 = 950.5 lies inside the window of 950 to 951. SQ and Len stay those of the
    // unmodified peptide, and ModSQ follows the protein list as the last column.
    EXPECT_EQ(ReadFile(Dir() + "mods.txt"), "Mass\t\tSQ\t\tLen\t\tMiss Cleavages\t\tProIDs\t\tModSQ\t\t\n" +
                                                Row({"950.500000", "SAMPLER", "7", "0", "1", "4", "S[+100.0000]AMPLER"}));
    EXPECT_NE(run.strOut.find("\tModified forms: 1.\n"), std::string::npos) << run.strOut;

    const std::string strQ = Dir() + "badmods.pquery";
    const struct {
        const char *szLines;
        // Only the beginning of each message; the rest of its wording is left open.
        std::string strMessage;
    } aCases[] = {
        {"var_mod = Oxidation@M, 15.99@Z9\n", "var_mod = Oxidation@M, 15.99@Z9 in " + strQ +
                                                  " has a bad modification '15.99@Z9': '9' is neither"},
        {"fixed_mod = Phospho\n", "fixed_mod = Phospho in " + strQ + " has a bad modification 'Phospho': a fixed"},
        {"var_mod = Oxidation\nmax_mods = 11\n", "max_mods = 11 in " + strQ + " is not a whole number from 0 to 10"},
        {"max_isoforms = 2\n", "max_isoforms = 2 in " + strQ + " limits modifications, but the query sets none"},
        {"var_mod = ,\n", "var_mod = , in " + strQ + " names no modification"},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.szLines);
        run = Run({Query("badmods.pquery", std::string("result_file = badmods.txt\n") + c.szLines)});
        EXPECT_EQ(run.nStatus, 1);
        const std::string strStart = Refusal(strQ, c.strMessage);
        // Drops the newline that Refusal adds, as the message may go on. Searching backwards from
        // position 0 can match at the start alone, which makes this a prefix test.
        EXPECT_EQ(run.strErr.rfind(strStart.substr(0, strStart.size() - 1), 0), 0u) << run.strErr;
        EXPECT_EQ(Count(run.strErr, "IndexPeek:"), 1u);
        // The modification keys are checked before the result file is created.
        EXPECT_FALSE(Exists(Dir() + "badmods.txt"));
    }
}
