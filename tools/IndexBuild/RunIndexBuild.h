#ifndef TOOLS_RUNINDEXBUILD_H
#define TOOLS_RUNINDEXBUILD_H

// The whole IndexBuild command as a call, for the program's main and for
// callers in the same process (the Python package): the same staging, checks
// and messages, on the standard streams, returning the exit status.

#include <peptideindex/builder/BuildProgress.h>

int RunIndexBuild(int argc, char **argv);

// Progress of the builds RunIndexBuild starts goes here instead of the
// screen while set (an empty function restores the screen's display).
void SetBuildProgressHook(PeptideIndex::BuildProgressFn fnHook);

#endif
