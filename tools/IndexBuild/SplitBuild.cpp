/*
 * Sends a split build to the step its options ask for, planning when neither --range nor --finish
 * is given, and turns failures into a message and exit status 1.
 */
#include "SplitBuild.h"
#include "Failures.h"
#include "SplitJob.h"

#include <cstdio>
#include <exception>

using proteomics_sdk::CUsageError;

bool IsSplitBuild(const CBuildArgs &args)
{
    return !args.strPlanPath.empty() || args.bRange || args.bFinish;
}

int RunSplitBuild(const CBuildArgs &args)
{
    if (args.bRange && args.bFinish)
        throw CUsageError("--range and --finish are separate steps; give one of them");
    if (args.strPlanPath.empty())
        throw CUsageError(std::string(args.bRange ? "--range" : "--finish") + " needs --plan PLAN.json");
    try {
        if (args.bRange)
            return RunRange(args);
        if (args.bFinish)
            return RunFinish(args);
        return RunPlan(args);
    } catch (const CUsageError &) {
        // Passed on ahead of the general handler, which would otherwise turn a wrong command line
        // into status 1.
        throw;
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "IndexBuild: %s\n", e.what());
        return 1;
    }
}
