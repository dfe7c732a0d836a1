#ifndef TOOLS_BUILDERSETUP_H
#define TOOLS_BUILDERSETUP_H

#include <peptideindex/tools/IndexBuild/BuildPlan.h>
#include <peptideindex/chemistry/PepFilter.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>

#include <cstdint>
#include <memory>
#include <string>

class CIndexStaging;
class CInterruptCleanup;

// Non-specific digestion keeps peptides shorter than the filter's maximum
// length, the other modes up to it; the command's lengths are inclusive in
// every mode, so it asks the library for one more where it can.
uint32_t FilterMaxLength(const CBuildPlan &opt);
uint32_t IndexedMaxLength(const CBuildPlan &opt);

// The plan's filter. Throws (the filter has written its failure text).
void SetUpFilter(const CBuildPlan &opt, PeptideIndex::CPepFilter &filter);

// The format's maxima, or smaller ones a test asks for.
PeptideIndex::CFormatMaxima FormatMaxima();

// The main builder set up as every build of the plan sets it up (a whole
// build, a plan, a range job, a finish), so that they write the same files.
void ConfigureMainBuilder(PeptideIndex::CPeptide2ProDatCreater &creater, const CBuildPlan &opt,
                          PeptideIndex::CPepFilter &filter);

// The link strAlias -> strTarget beside the database, through which a named
// index finds its proteins. Throws std::runtime_error with a message for a person.
void MakeAlias(const std::string &strWorkDir, const std::string &strAlias, const std::string &strTarget);

// The staging folder a build writes in beside the database (named by the
// alias link of a named index, which it makes), then the cleanup that removes
// that folder on an interruption. The caller declares pInterrupt first, so it
// outlives the folder. Throws std::runtime_error with a message for a person.
void StageBesideDatabase(const CBuildPlan &opt, std::string strFastaFile, std::unique_ptr<CInterruptCleanup> &pInterrupt,
                         std::unique_ptr<CIndexStaging> &pStaging);

// Whether a FASTA file has any sequence line: an empty database fails a
// build as an empty mass range, which is not what the user needs to hear.
// An unreadable file counts as holding one (not this function's to report).
bool HoldsSequence(const std::string &strPath);

// The meta file name of the index this build writes.
std::string MetaName(const CBuildPlan &opt);

// Reports what the amino-acid table's reader could not read on stderr; false
// when the table cannot be used.
bool CheckAATable(const std::string &strPath);

// A format limit's failure trace as one line for a person: what passes
// which limit and what to do.
std::string FormatLimitText(const std::string &strTrace);

#endif
