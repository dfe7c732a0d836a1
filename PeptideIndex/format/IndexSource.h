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
// the file (built before it existed) still opens.

#include <cstdint>
#include <string>

#include "RandomReader.h"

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
                      const ProteinIndex::CRandomReader &store);

// Throws std::runtime_error (text also on stderr) naming the meta file and the
// database when the index has a source file that the store does not match,
// or a source file that cannot be read.
void CheckIndexSource(const std::string &strMetaPath, const std::string &strDBName,
                      const ProteinIndex::CRandomReader &store);

} // namespace PeptideIndex

#endif
