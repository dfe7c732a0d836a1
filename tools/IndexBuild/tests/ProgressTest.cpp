// What a person sees while IndexBuild runs: live progress lines on a terminal,
// plain lines elsewhere, nothing with --quiet, the libraries' step lines only
// with --verbose.
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs IndexBuild in dir with its output on a pseudo-terminal or a pipe; all it printed.
std::string RunBuild(const suitetest::CScratchDir &dir, const std::vector<std::string> &vArgs, bool bTerminal)
{
    std::vector<std::string> vAll{SUITE_BIN_DIR "/IndexBuild"};
    vAll.insert(vAll.end(), vArgs.begin(), vArgs.end());
    vAll.push_back("db.fasta");
    std::vector<char *> vArgv;
    for (std::string &s : vAll)
        vArgv.push_back(s.data());
    vArgv.push_back(nullptr);

    int fd = -1;
    pid_t pid;
    if (bTerminal) {
        pid = forkpty(&fd, nullptr, nullptr, nullptr);
    } else {
        int afd[2];
        if (pipe(afd) != 0)
            return "";
        pid = fork();
        if (pid == 0) {
            dup2(afd[1], STDOUT_FILENO);
            dup2(afd[1], STDERR_FILENO);
        }
        close(afd[1]);
        fd = afd[0];
    }
    if (pid == 0) {
        if (chdir(dir.Dir().c_str()) != 0)
            _exit(126);
        execv(vArgv[0], vArgv.data());
        _exit(127);
    }
    std::string strOut;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) // a pty reports EIO once the program is gone
        strOut.append(buf, static_cast<size_t>(n));
    close(fd);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << strOut;
    return strOut;
}

bool Has(const std::string &str, const std::string &strPart) { return str.find(strPart) != std::string::npos; }

} // namespace

TEST(IndexBuildProgress, TerminalPipeQuietAndVerbose)
{
    suitetest::CScratchDir dir;
    // The first protein twice: the collapse writes fewer peptides than it reads.
    dir.WriteFasta("db", {"PEPTIDEKSAMPLERKAAAAKLVNELTEFAK", "MKVLWAALLVTFLAGCQAKVEESK", "GGGGGGK",
                          "PEPTIDEKSAMPLERKAAAAKLVNELTEFAK"});

    const std::string strPipe = RunBuild(dir, {}, false);
    for (const char *sz : {"counted peptides per mass bin in 4 proteins (", "range 1 of 1: generated peptides from 4 proteins",
                           "range 1 of 1: sorted", "range 1 of 1: collapsed ", "== IndexBuild summary"})
        EXPECT_TRUE(Has(strPipe, sz)) << sz << "\n" << strPipe;
    EXPECT_FALSE(Has(strPipe, "\r")) << "plain lines off a terminal";
    // The line says what the summary says: how many were read and how many written.
    unsigned tGenerated = 0, tDistinct = 0;
    const size_t tSummary = strPipe.find("peptides      ");
    ASSERT_NE(tSummary, std::string::npos) << strPipe;
    ASSERT_EQ(std::sscanf(strPipe.c_str() + tSummary, "peptides %u generated, %u distinct", &tGenerated, &tDistinct), 2);
    EXPECT_LT(tDistinct, tGenerated);
    EXPECT_TRUE(Has(strPipe, "collapsed " + std::to_string(tGenerated) + " peptides and wrote " +
                                 std::to_string(tDistinct) + " distinct"))
        << strPipe;
    for (const char *sz : {"_DeleteRePeptides", "m_vsDatBlock", "Time spent on", "Processing %"})
        EXPECT_FALSE(Has(strPipe, sz)) << sz << " is the library's own report\n" << strPipe;

    const std::string strTerminal = RunBuild(dir, {}, true);
    EXPECT_TRUE(Has(strTerminal, "\r\033[Kcounted peptides per mass bin in 4 proteins")) << strTerminal;
    EXPECT_TRUE(Has(strTerminal, "\r\033[Krange 1 of 1: collapsed ")) << strTerminal;
    // Each phase ends once, whatever the number of threads.
    const size_t tFirst = strTerminal.find("counted peptides per mass bin");
    EXPECT_EQ(strTerminal.find("counted peptides per mass bin", tFirst + 1), std::string::npos) << strTerminal;

    const std::string strQuiet = RunBuild(dir, {"--quiet"}, true);
    EXPECT_FALSE(Has(strQuiet, "counting")) << strQuiet;
    EXPECT_FALSE(Has(strQuiet, "range 1 of 1")) << strQuiet;
    EXPECT_TRUE(Has(strQuiet, "== IndexBuild summary"));

    const std::string strVerbose = RunBuild(dir, {"--verbose"}, false);
    EXPECT_TRUE(Has(strVerbose, "Time spent on")) << strVerbose;
}
