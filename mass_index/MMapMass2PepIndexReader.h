#ifndef PEPTIDEINDEX_MMAPMASS2PEPINDEXREADER_H
#define PEPTIDEINDEX_MMAPMASS2PEPINDEXREADER_H

#include <peptideindex/mass_index/WeighMapExport.h>

#include <peptideindex/mass_index/Mass2PepReaderBase.h>

namespace PeptideIndex {

// Maps the mass-to-peptide files read-only and looks into the mapped views;
// same results as the disk reader. The pair of the dat file read last stays
// mapped until the next query needs another one (or Close): a 1-Da window
// reads a few entries, mapping and unmapping both files cost more.
class WEIGHMAP_EXPORT CMMapMass2PepIndexReader : public CMass2PepReaderBase {
public:
    CMMapMass2PepIndexReader();

protected:
    std::unique_ptr<CMass2PepPair> _OpenPair(const CMass2PepFileNames &names) override;
    bool _KeepsPair() const override { return true; }
};

} // namespace PeptideIndex

#endif
