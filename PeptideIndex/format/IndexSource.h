#ifndef PEPTIDEINDEX_INDEXSOURCE_H
#define PEPTIDEINDEX_INDEXSOURCE_H

// Which protein database an index was built from. An index holds positions,
// not sequences: opened with an edited or replaced database it would return
// peptides whose letters do not have their stored masses. The builders write
// a small text file beside the meta file (meta file name + ".source"):
//   database = DB
//   residue_space = 9215569
//   residue_checksum = 9f1c2e3d4b5a6978
// and the readers refuse a database whose residues differ. An index without
// the file (built before it existed) still opens. The settings the index was
// built with follow these lines (IndexSettings.h).

#include <cstdint>
#include <string>

#include <peptideindex/format/IndexSettings.h>
#include <peptideindex/SeqStore/RandomReader.h>

namespace PeptideIndex {

struct CIndexSource {
    std::string strDBName;
    uint64_t tResidueSpace = 0;
    uint64_t tChecksum = 0;
};

// strMetaPath + ".source"
std::string IndexSourcePath(const std::string &strMetaPath);

// The source of a store just used for a build. Throws std::runtime_error
// (text also on stderr) when the file cannot be written whole.
void WriteIndexSource(const std::string &strMetaPath, const std::string &strDBName,
                      const ProteinIndex::CRandomReader &store, const CIndexSettings &settings = CIndexSettings());

// The settings recorded in the index's source file; empty for an index built
// before they were recorded (or without a source file). Throws
// std::runtime_error (text also on stderr) when the file exists but cannot be read.
// pResidueSpace, if given, receives the residue space's size the file records (0
// for none): a store told it before opening the database folds its checksum while
// reading (CRandomReader::ExpectResidueSpace).
CIndexSettings ReadIndexSettings(const std::string &strMetaPath, uint64_t *pResidueSpace = nullptr);

// The name under which the readers open the index's database in strWorkDir:
// the file the settings name when it is there, else strDBName (whose ".fasta"
// or ".fa" file the protein store finds, as for older indexes).
std::string IndexDatabaseName(const std::string &strWorkDir, const CIndexSettings &settings,
                              const std::string &strDBName);

// Throws std::runtime_error (text also on stderr) naming the meta file and the
// database when the index has a source file that the store does not match,
// or a source file that cannot be read.
void CheckIndexSource(const std::string &strMetaPath, const std::string &strDBName,
                      const ProteinIndex::CRandomReader &store);

} // namespace PeptideIndex

#endif
