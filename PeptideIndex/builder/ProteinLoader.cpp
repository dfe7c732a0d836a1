/*
 * Swaps the shared protein reader for a newly opened one, and deletes an index's meta files.
 */
#include <peptideindex/builder/ProteinLoader.h>

#include <cstdio>
#include <memory>

#include <peptideindex/format/IndexFileNames.h>

namespace PeptideIndex {

void ReplaceProteinLoader(ProteinIndex::CRandomReader *&pHandle, const ProteinIndex::CProteinRandomReaderFactory &factory,
                          ProteinIndex::ProteinRandomReaderType eType, const std::string &strWorkDir,
                          const std::string &strDBName)
{
    // Owned here until Open succeeds: if it throws, the new reader is freed and pHandle is
    // unchanged.
    std::unique_ptr<ProteinIndex::CRandomReader> pReader(factory.GetRandomSQReader(eType));
    pReader->Open(strWorkDir, strDBName);
    delete pHandle;
    pHandle = pReader.release();
}

void RemoveMetaFiles(const std::string &strIndexStem)
{
    const std::string strMeta = MetaFileName(strIndexStem);
    // Results are ignored, so a file that does not exist is no error.
    std::remove(strMeta.c_str());
    std::remove(MetaTextName(strMeta).c_str());
}

} // namespace PeptideIndex
