#ifndef TOOLS_SPLITBUILD_H
#define TOOLS_SPLITBUILD_H

#include "BuildArgs.h"

// A build split into jobs: IndexBuild --plan PLAN.json [options] DATABASE
// counts and partitions only and writes the plan; --range K --plan PLAN.json
// builds range K into the plan's work folder (range-K.json written last);
// --finish --plan PLAN.json checks every range and puts the index in place,
// the same files a whole build writes.
bool IsSplitBuild(const CBuildArgs &args);

// The exit status (0 done, 1 failed); throws proteomics_sdk::CUsageError for
// a command line that cannot be run (exit 2).
int RunSplitBuild(const CBuildArgs &args);

#endif
