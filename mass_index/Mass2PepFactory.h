#ifndef PEPTIDEINDEX_MASS2PEPFACTORY_H
#define PEPTIDEINDEX_MASS2PEPFACTORY_H

#include <peptideindex/mass_index/WeighMapExport.h>

#include <peptideindex/mass_index/Mass2PepIndexReader.h>
#include <peptideindex/mass_index/Mass2PepIndexWriter.h>

namespace PeptideIndex {

// Any other value creates the disk reader.
enum Mass2pepIndexReaderType : int {
    Mass2pep_Reader_Disk = 0,
    Mass2pep_Reader_Map = 1,
};

// Every value creates the one writer.
enum Mass2pepIndexWriterType : int {
    Mass2pep_Writer_Map = 0,
};

// Each call returns a new, unopened object that the caller owns and deletes.
class WEIGHMAP_EXPORT CMass2PepFactory {
public:
    virtual ~CMass2PepFactory() {}
    CMass2PepIndexReader *GetReader(Mass2pepIndexReaderType eType);
    CMass2PepIndexWriter *GetWriter(Mass2pepIndexWriterType eType);
};

} // namespace PeptideIndex

#endif
