#include "Mass2PepFactory.h"

#include "DiskMass2PepIndexReader.h"
#include "MMapMass2PepIndexReader.h"
#include "MMapMass2PepIndexWriter.h"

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
