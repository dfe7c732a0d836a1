#ifndef PEPTIDEINDEX_DISKMASS2PEPINDEXREADER_H
#define PEPTIDEINDEX_DISKMASS2PEPINDEXREADER_H

#include <peptideindex/mass_index/WeighMapExport.h>

#include <peptideindex/mass_index/Mass2PepReaderBase.h>

namespace PeptideIndex {

// Reads the mass-to-peptide files through buffered streams, opened per query.
class WEIGHMAP_EXPORT CDiskMass2PepIndexReader : public CMass2PepReaderBase {
public:
    CDiskMass2PepIndexReader();

protected:
    std::unique_ptr<CMass2PepPair> _OpenPair(const CMass2PepFileNames &names) override;
};

} // namespace PeptideIndex

#endif
