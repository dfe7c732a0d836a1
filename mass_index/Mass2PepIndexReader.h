#ifndef PEPTIDEINDEX_MASS2PEPINDEXREADER_H
#define PEPTIDEINDEX_MASS2PEPINDEXREADER_H

#include <peptideindex/mass_index/WeighMapExport.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PeptideIndex {

// Answers a mass window with peptide identifiers. Objects come from
// CMass2PepFactory::GetReader; the caller owns them. One reader serves one index.
class WEIGHMAP_EXPORT CMass2PepIndexReader {
public:
    virtual ~CMass2PepIndexReader() {}

    // Loads the peptide index's meta file (kept open until Close).
    // Throws std::runtime_error when it cannot be loaded.
    virtual void Open(std::string strWorkPath, std::string strMetaName) = 0;
    virtual void Close() = 0;
    // Replaces vtID with the first (lowest) identifier of every distinct stored
    // mass m with dfMinMass <= m <= dfMaxMass (daltons), in ascending order. A
    // window reaching beyond the index is cut to it; an empty or inverted
    // window gives an empty list. Throws std::runtime_error when a file of the
    // mass-to-peptide index is missing or damaged.
    virtual void GetPepIDByMass(double dfMinMass, double dfMaxMass, std::vector<uint32_t> &vtID) = 0;
};

} // namespace PeptideIndex

#endif
