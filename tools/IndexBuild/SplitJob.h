#ifndef TOOLS_SPLITJOB_H
#define TOOLS_SPLITJOB_H

#include "BuildArgs.h"
#include "BuildPlan.h"
#include "PlanFile.h"
#include "Peptide2ProDatCreater.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// What the three commands of a split build share (SplitBuild.h).

// A failure of a job, told in one line (exit 1).
class CJobFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int RunPlan(const CBuildArgs &args);
int RunRange(const CBuildArgs &args);
int RunFinish(const CBuildArgs &args);

// --range and --finish take the plan and what only the job concerns.
void CheckJobArgs(const CBuildArgs &args, const char *szCommand);

std::string Hex64(uint64_t l);
uint64_t FileBytes(const std::string &strPath);
std::string Absolute(const std::string &strPath);

// The build as the plan's command line resolves it, from the folder it was given in.
CBuildPlan ResolvePlan(const CPlanFile &plan, const CBuildArgs &args);

// The file name the index refers to its database by (a link beside it for --name).
std::string IndexedFastaFile(const CBuildPlan &opt);

void CheckDatabaseSize(const CPlanFile &plan);
void CheckDatabaseChecksum(const CPlanFile &plan, const PeptideIndex::CPeptide2ProDatCreater &creater);

// Runs a library step with its screen lines in the step log (and on the screen
// with --verbose); a failure becomes one line.
void Quietly(const CBuildPlan &opt, const std::function<void()> &fn);

void LoadDatabase(PeptideIndex::CPeptide2ProDatCreater &creater, const CBuildPlan &opt, const std::string &strDir);

#endif
