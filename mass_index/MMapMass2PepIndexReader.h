#ifndef PEPTIDEINDEX_MMAPMASS2PEPINDEXREADER_H
#define PEPTIDEINDEX_MMAPMASS2PEPINDEXREADER_H

#include <peptideindex/mass_index/WeighMapExport.h>

#include <peptideindex/mass_index/Mass2PepReaderBase.h>

namespace PeptideIndex {

// Maps the mass-to-peptide files read-only for the length of one query and
// looks into the mapped views; same results as the disk reader.
class WEIGHMAP_EXPORT CMMapMass2PepIndexReader : public CMass2PepReaderBase {
public:
    CMMapMass2PepIndexReader();

protected:
    std::unique_ptr<CMass2PepPair> _OpenPair(const CMass2PepFileNames &names) override;
};

} // namespace PeptideIndex

#endif
