#ifndef TOOLS_BUILDARGS_H
#define TOOLS_BUILDARGS_H

#include <peptideindex/builder/BuildModes.h>
#include <peptideindex/chemistry/PepFilter.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// IndexBuild's command line as given: each value checked for its form, no
// value checked against another or against the disk (BuildPlan.h does that).
struct CBuildArgs {
    enum class Action { Run, Help, Version };
    Action eAction = Action::Run;
    std::vector<std::string> vstrPositional;
    std::string strEnzymeName;
    std::string strCleave, strNoCleave, strCustomName; // a custom enzyme
    bool bCustom = false, bNTerm = false;
    PeptideIndex::CleaveWay eWay = PeptideIndex::CleaveWay::Specific;
    uint32_t tMissed = PeptideIndex::CPepFilter::DEFAULT_MAX_MISSED_CLVG;
    bool bMissedSet = false;
    uint32_t tMinLen = PeptideIndex::CPepFilter::MIN_PEP_LENGTH, tMaxLen = PeptideIndex::CPepFilter::MAX_PEP_LENGTH;
    double lfMinMass = PeptideIndex::CPepFilter::MIN_PEP_MASS, lfMaxMass = PeptideIndex::CPepFilter::MAX_PEP_MASS;
    bool bMono = true;
    std::string strFlow; // as given; empty: chosen from the cleave way
    uint32_t tMemoryMiB = 512;
    std::string strAAPath;
    bool bSkipWeightless = false, bPeptideOnly = false, bQuiet = false, bVerbose = false, bMass2Pep = false;
    uint32_t tDump = 0;
    unsigned tThreads = 0; // 0: the machine's cores
    std::string strIndexName;
    // A build split into jobs: --plan PLAN.json alone makes the plan; with
    // --range K it builds range K (FIRST-LAST or a list: those ranges in turn),
    // with --finish it completes the index.
    std::string strPlanPath;
    bool bRange = false, bFinish = false;
    std::vector<uint32_t> vtRanges; // in the order given, each once
    std::string strRanges;          // as given
    std::vector<std::string> vstrArgs; // every argument as given, in order
};

// Stops at --help or --version. Throws proteomics_sdk::CUsageError naming
// the option, the value given and the form it takes.
CBuildArgs ParseBuildArgs(int argc, char **argv);

void PrintBuildUsage(std::FILE *fp);

// Names that become parts of file names: letters, digits, "_", "-" and "." only.
bool IsSafeName(const std::string &strName);

#endif
