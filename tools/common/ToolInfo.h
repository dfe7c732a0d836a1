#ifndef TOOLS_TOOLINFO_H
#define TOOLS_TOOLINFO_H

// What every program of the suite says about itself, and where it finds the
// shipped data in a build tree and in an installed copy.

#include <cstdio>
#include <string>
#include <unistd.h>

namespace suitetools {

inline const char *Version() { return SUITE_VERSION; }

inline void PrintVersion(const char *szProgram) { std::printf("%s (PeptideIndex suite) %s\n", szProgram, Version()); }

// The shipped aa.ini: share/peptideindex/ beside the installed program's bin/
// folder, else the source tree's share/ folder (a program run from the build tree).
inline std::string DefaultAAPath()
{
    char sz[4096];
    const ssize_t n = readlink("/proc/self/exe", sz, sizeof sz - 1);
    if (n > 0) {
        std::string strExe(sz, static_cast<size_t>(n));
        const size_t tSlash = strExe.find_last_of('/');
        const std::string strInstalled = strExe.substr(0, tSlash) + "/../share/peptideindex/aa.ini";
        if (access(strInstalled.c_str(), R_OK) == 0)
            return strInstalled;
    }
    return std::string(SUITE_SHARE_DIR) + "/aa.ini";
}

} // namespace suitetools

#endif
