#ifndef PEPTIDEINDEX_MASS2PEPINDEXWRITER_H
#define PEPTIDEINDEX_MASS2PEPINDEXWRITER_H

#include <peptideindex/mass_index/WeighMapExport.h>

#include <string>

namespace PeptideIndex {

// Writes the mass-to-peptide index of a finished peptide index. Objects come
// from CMass2PepFactory::GetWriter; the caller owns them and may delete them
// through this interface. Call order: Open, WriteIndex, Close.
class WEIGHMAP_EXPORT CMass2PepIndexWriter {
public:
    // Throws std::runtime_error when the meta file cannot be loaded.
    virtual void Open(std::string strWorkPath, std::string strMetaName) = 0;
    virtual void Close() = 0;
    // Throws std::runtime_error when a record file is missing, short or out of
    // mass order, or an output file cannot be written whole.
    virtual void WriteIndex() = 0;
    virtual ~CMass2PepIndexWriter() {}
};

} // namespace PeptideIndex

#endif
