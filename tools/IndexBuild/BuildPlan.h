#ifndef TOOLS_BUILDPLAN_H
#define TOOLS_BUILDPLAN_H

#include <peptideindex/tools/IndexBuild/BuildArgs.h>
#include <peptideindex/builder/BuildModes.h>
#include <peptideindex/tools/IndexBuild/DatabaseInput.h>
#include <peptideindex/common/EnzymeTable.h>
#include <peptideindex/chemistry/PepFilter.h>

#include <cstdint>
#include <string>
#include <vector>

// What IndexBuild will do, resolved from its command line and checked before
// anything is written.
struct CBuildPlan {
    std::string strDatabase;  // the database file as given
    std::string strWorkDir;   // its folder, ending in "/"
    std::string strDBName;    // its file name without ".fasta" / ".fa" (and ".gz", ".dat")
    DatabaseKind eKind = DatabaseKind::Fasta;
    std::string strFasta;     // compressed or DAT input: the FASTA written beside it, which the index uses
    proteomics_sdk::CEnzyme enzyme = proteomics_sdk::DefaultEnzyme();
    PeptideIndex::CleaveWay eWay = PeptideIndex::CleaveWay::Specific;
    uint32_t tMissed = PeptideIndex::CPepFilter::DEFAULT_MAX_MISSED_CLVG;
    uint32_t tMinLen = PeptideIndex::CPepFilter::MIN_PEP_LENGTH, tMaxLen = PeptideIndex::CPepFilter::MAX_PEP_LENGTH;
    double lfMinMass = PeptideIndex::CPepFilter::MIN_PEP_MASS, lfMaxMass = PeptideIndex::CPepFilter::MAX_PEP_MASS;
    bool bMono = true;
    PeptideIndex::BuildFlow eFlow = PeptideIndex::BuildFlow::Sequence; // not used by --peptide-only
    uint32_t tMemoryMiB = 512;
    std::string strAAPath;
    bool bSkipWeightless = false; // leave out peptides holding a residue that weighs 0 in the table
    bool bPeptideOnly = false;
    uint32_t tDump = 0;
    bool bQuiet = false;
    bool bVerbose = false;  // the libraries' step lines and whole failure traces on the screen
    bool bMass2Pep = false; // also write the mass-to-peptide index
    unsigned tThreads = 0;  // 0: the machine's cores
    std::string strIndexName; // --name: the index is named database + "." + name, beside the others
    std::string strAlias;     // with --name: the link <alias>.fasta -> database file that the index refers to
    std::vector<std::string> vstrNotes; // choices made for the user, shown before the build
};

// Names the database, the enzyme and the table, and chooses the flow. Throws
// proteomics_sdk::CUsageError for a database or enzyme that cannot be used.
CBuildPlan ResolveBuildPlan(const CBuildArgs &args);

// The settings against each other and the disk. Throws proteomics_sdk::CUsageError.
void ValidateBuildPlan(const CBuildArgs &args, const CBuildPlan &plan);

// Resolve, then validate: the plan of a command line that asks for a build.
CBuildPlan MakeBuildPlan(const CBuildArgs &args);

#endif
