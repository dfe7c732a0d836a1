#ifndef SUITETEST_RUNPROGRAM_H
#define SUITETEST_RUNPROGRAM_H

// Runs a program of this build as a user would, without a shell: arguments
// as given, standard input empty, both output streams kept.

#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace suitetest {

struct CRun {
    int nStatus = -1; // exit status, -1 when the program did not exit normally
    std::string strOut, strErr;
};

struct CRunOptions {
    std::string strCwd;          // empty: the test's own
    bool bMergeErr = false;      // the error stream into strOut, in order
};

inline CRun RunProgram(const std::string &strProgram, const std::vector<std::string> &vArgs,
                       const CRunOptions &opt = CRunOptions())
{
    const std::string strPath = ProgramPath(strProgram);
    std::FILE *pOut = std::tmpfile(), *pErr = std::tmpfile();
    CRun run;
    if (!pOut || !pErr) {
        ADD_FAILURE() << "no temporary file for the output of " << strProgram;
        return run;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!opt.strCwd.empty())
        posix_spawn_file_actions_addchdir_np(&fa, opt.strCwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, ::fileno(pOut), 1);
    posix_spawn_file_actions_adddup2(&fa, opt.bMergeErr ? ::fileno(pOut) : ::fileno(pErr), 2);
    std::vector<char *> vArgv{const_cast<char *>(strPath.c_str())};
    for (const std::string &s : vArgs)
        vArgv.push_back(const_cast<char *>(s.c_str()));
    vArgv.push_back(nullptr);
    pid_t pid = -1;
    const int nSpawn = posix_spawn(&pid, strPath.c_str(), &fa, nullptr, vArgv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(nSpawn, 0) << "cannot start " << strPath;
    if (nSpawn == 0) {
        int nStatus = 0;
        ::waitpid(pid, &nStatus, 0);
        run.nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    for (auto [pFile, pText] : {std::pair{pOut, &run.strOut}, std::pair{pErr, &run.strErr}}) {
        std::rewind(pFile);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pFile)) > 0)
            pText->append(buf, n);
        std::fclose(pFile);
    }
    return run;
}

} // namespace suitetest

#endif
