#ifndef TOOLS_PLANFILE_H
#define TOOLS_PLANFILE_H

#include "FormatLimits.h"

#include <cstdint>
#include <string>
#include <vector>

// The plan of a build split into jobs (IndexBuild --plan), as the JSON file
// every job reads: how to build (the command's own options, so each job
// resolves them as the whole build does), which database, where the jobs
// write, and the mass ranges.
struct CPlanRange {
    uint32_t k = 0;
    double lfMassLo = 0, lfMassHi = 0;
    uint64_t lPeptides = 0; // generated, as counted
    uint64_t lBytes = 0;    // at most: records and protein lists
};

struct CPlanFile {
    std::string strId; // new for every plan: a range result names the plan it was built for
    std::vector<std::string> vstrArguments; // the build's options as given, without the database
    std::string strCwd;                     // where they were given: relative paths in them start there
    std::string strDatabaseArg;             // the database as given
    std::string strDatabasePath;            // absolute
    uint64_t lDatabaseSize = 0;
    std::string strDatabaseChecksum;        // as the index's source file records it
    std::string strMeta;                    // absolute path of the meta file the build writes
    std::string strWorkDir;                 // absolute, without a trailing "/"
    std::string strSettingsJson;            // the resolved settings, for people and workflows
    std::vector<CPlanRange> vRanges;
    std::vector<PeptideIndex::CFormatLimit> vLimits;
    // The counting pass's bins, from which the range jobs start instead of
    // counting again (absent: they count).
    bool bCounts = false;
    std::vector<uint32_t> vtMassBins, vtRecordBins;
    uint32_t tRecordOrigin = 0;
};

// PLAN.json without ".json", plus ".parts".
std::string DefaultWorkDir(const std::string &strPlanPath);

// Written under a temporary name, then renamed. Throws std::runtime_error.
void WritePlanFile(const std::string &strPath, const CPlanFile &plan);

// Throws std::runtime_error naming the file and what is wrong with it (not
// there, not JSON, not a plan, a field missing or of the wrong kind).
CPlanFile ReadPlanFile(const std::string &strPath);

// The range bounds, the first range's lower bound first.
std::vector<double> PlanBounds(const CPlanFile &plan);

#endif
