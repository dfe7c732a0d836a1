#ifndef TOOLS_DATABASEINPUT_H
#define TOOLS_DATABASEINPUT_H

#include <cstdio>
#include <string>

#include <peptideindex/SeqStore/RandomReader.h>

// The databases users have: a FASTA file, the same gzip-compressed (as
// downloaded), or a Swiss-Prot DAT file (possibly compressed too). The index
// always refers to a plain FASTA file, which is written beside a compressed or
// DAT input.
enum class DatabaseKind { Fasta, Gzip, Dat };

// By the file's first bytes; Fasta when it cannot be read (the build says why).
DatabaseKind DetectDatabaseKind(const std::string &strPath);

// The database name the index uses for an input file name: without ".gz",
// then without ".fasta", ".fa" or ".dat".
std::string DatabaseStem(const std::string &strFile);

// Writes strFasta from the compressed or DAT database strInput, through a
// temporary file, so that an interrupted run leaves no partial FASTA. An
// existing strFasta with the same content is kept; one with other content is
// not replaced. Returns the number of proteins written; throws
// std::runtime_error with a message for a person.
size_t WriteFastaFrom(const std::string &strInput, const std::string &strFasta);

// One line on fpOut for each kind of accession that makes search results
// ambiguous: proteins without one, proteins repeating an earlier one's.
void WarnAboutAccessions(const ProteinIndex::CRandomReader *pReader, std::FILE *fpOut);

#endif
