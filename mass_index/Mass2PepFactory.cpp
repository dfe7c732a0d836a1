/*
 * Turns a type value into a newly allocated concrete reader or writer behind its abstract
 * interface; the writer's argument has no name because the choice does not depend on it.
 */
#include <peptideindex/mass_index/Mass2PepFactory.h>

#include <peptideindex/mass_index/DiskMass2PepIndexReader.h>
#include <peptideindex/mass_index/MMapMass2PepIndexReader.h>
#include <peptideindex/mass_index/MMapMass2PepIndexWriter.h>

namespace PeptideIndex {

CMass2PepIndexReader *CMass2PepFactory::GetReader(Mass2pepIndexReaderType eType)
{
    if (eType == Mass2pep_Reader_Map)
        return new CMMapMass2PepIndexReader();
    return new CDiskMass2PepIndexReader();
}

CMass2PepIndexWriter *CMass2PepFactory::GetWriter(Mass2pepIndexWriterType)
{
    return new CMMapMass2PepIndexWriter();
}

} // namespace PeptideIndex
