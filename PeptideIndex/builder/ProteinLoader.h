#ifndef PEPTIDEINDEX_PROTEINLOADER_H
#define PEPTIDEINDEX_PROTEINLOADER_H

#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>

#include <string>

namespace PeptideIndex {

// Opens a new protein reader and, only once it is open, puts it in the
// builder's library-wide handle in place of the previous one.
void ReplaceProteinLoader(ProteinIndex::CRandomReader *&pHandle, const ProteinIndex::CProteinRandomReaderFactory &factory,
                          ProteinIndex::ProteinRandomReaderType eType, const std::string &strWorkDir,
                          const std::string &strDBName);

// Removes an index's meta file and its text twin before a build replaces the
// range files they describe; the new meta file is written last.
void RemoveMetaFiles(const std::string &strIndexStem);

} // namespace PeptideIndex

#endif
