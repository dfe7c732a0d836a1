#ifndef TOOLS_BUILDOPTIONS_H
#define TOOLS_BUILDOPTIONS_H

#include "DatabaseInput.h"
#include "EnzymeTable.h"
#include "PepFilter.h"

#include <cstdint>
#include <string>
#include <vector>

// Command line of IndexBuild, parsed and checked before anything is written.
struct CBuildOptions {
    std::string strDatabase;  // the FASTA file as given
    std::string strWorkDir;   // its folder, ending in "/"
    std::string strDBName;    // its file name without ".fasta" / ".fa" (and ".gz", ".dat")
    DatabaseKind eKind = DatabaseKind::Fasta;
    std::string strFasta;     // compressed or DAT input: the FASTA written beside it, which the index uses
    proteomics_sdk::CEnzyme enzyme = proteomics_sdk::DefaultEnzyme();
    uint32_t tCleaveWay = 0;
    uint32_t tMissed = PeptideIndex::CPepFilter::DEFAULT_MAX_MISSED_CLVG;
    uint32_t tMinLen = PeptideIndex::CPepFilter::MIN_PEP_LENGTH, tMaxLen = PeptideIndex::CPepFilter::MAX_PEP_LENGTH;
    double lfMinMass = PeptideIndex::CPepFilter::MIN_PEP_MASS, lfMaxMass = PeptideIndex::CPepFilter::MAX_PEP_MASS;
    bool bMono = true;
    int nFlow = -1; // -1: chosen from the cleave way
    uint32_t tMemoryMiB = 512;
    std::string strAAPath;
    bool bSkipWeightless = false; // leave out peptides holding a residue that weighs 0 in the table
    bool bPeptideOnly = false;
    uint32_t tDump = 0;
    bool bQuiet = false;
    bool bVerbose = false; // the libraries' step lines and whole failure traces on the screen
    bool bMass2Pep = false; // also write the mass-to-peptide index
    unsigned tThreads = 0;
    std::string strIndexName;  // --name: the index is named database + "." + name, beside the others
    std::string strAlias;      // with --name: the link <alias>.fasta -> database file that the index refers to  // sorting threads; 0: the machine's cores
    std::vector<std::string> vstrNotes; // choices made for the user, shown before the build
};

// Outcome of parsing: run, or stop with an exit status after printing.
enum class ParseResult { Run, ExitOk, UsageError };

ParseResult ParseBuildOptions(int argc, char **argv, CBuildOptions &opt, std::string &strError);
void PrintBuildUsage(std::FILE *fp);
// Names that become parts of file names: letters, digits, "_", "-" and "." only.
bool IsSafeName(const std::string &strName);

#endif
