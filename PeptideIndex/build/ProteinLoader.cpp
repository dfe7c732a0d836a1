/*
 * Swaps the protein store behind a caller's pointer and deletes the meta files of an index.
 */
#include "ProteinLoader.h"

#include <cstdio>
#include <memory>

namespace PeptideIndex {

void ReplaceProteinLoader(ProteinIndex::CRandomReader *&pHandle, const ProteinIndex::CProteinRandomReaderFactory &factory,
                          ProteinIndex::ProteinRandomReaderType eType, const std::string &strWorkDir,
                          const std::string &strDBName)
{
    std::unique_ptr<ProteinIndex::CRandomReader> pReader(factory.GetRandomSQReader(eType));
    pReader->Open(strWorkDir, strDBName);
    // The old store goes only once Open has returned: if Open throws, pHandle is unchanged and the
    // unique_ptr frees the new reader.
    delete pHandle;
    pHandle = pReader.release();
}

void RemoveMetaFiles(const std::string &strIndexStem)
{
    std::remove((strIndexStem + ".meta").c_str());
    std::remove((strIndexStem + ".meta.txt").c_str());
}

} // namespace PeptideIndex
