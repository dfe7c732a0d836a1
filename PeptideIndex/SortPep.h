#ifndef PEPTIDEINDEX_SORTPEP_H
#define PEPTIDEINDEX_SORTPEP_H

#include "PeptideIndex.h"
#include "RandomReader.h"

#include <cstring>

namespace PeptideIndex {

// Protein readers of the latest Load of each builder class; the comparators
// read peptide letters through them, so one build per class runs at a time.
extern ProteinIndex::CRandomReader *proLoaderInPep2Pro;
extern ProteinIndex::CRandomReader *proLoader;

// Byte-wise comparison of two peptides in the store; a proper prefix is smaller.
// Records come from digesting this very store, so their ranges lie inside it.
inline int ComparePepSQ(const ProteinIndex::CRandomReader *pReader, uint32_t tPosX, uint8_t cLenX, uint32_t tPosY,
                        uint8_t cLenY)
{
    const char *pSQ = pReader->GetSQBuffer();
    int n = std::memcmp(pSQ + tPosX, pSQ + tPosY, cLenX < cLenY ? cLenX : cLenY);
    return n ? n : int(cLenX) - int(cLenY);
}

// Index order: mass, then sequence, then protein number.
struct SortPep {
    bool operator()(const _PEP_INFO_EX &x, const _PEP_INFO_EX &y) const
    {
        if (x.tMass != y.tMass)
            return x.tMass < y.tMass;
        int n = ComparePepSQ(proLoaderInPep2Pro, x.tPos, x.cLen, y.tPos, y.cLen);
        return n ? n < 0 : x.tProID < y.tProID;
    }
    // Single-file builder order: mass, then sequence.
    bool operator()(const _PEP_INFO &x, const _PEP_INFO &y) const
    {
        if (x.tMass != y.tMass)
            return x.tMass < y.tMass;
        return ComparePepSQ(proLoader, x.tPos, x.cLen, y.tPos, y.cLen) < 0;
    }
};

// Tag-flow order: mass, then sequence tag, then protein number; no letters read.
struct SortPepTag {
    bool operator()(const _PEP_INFO_EX_TAG &x, const _PEP_INFO_EX_TAG &y) const
    {
        if (x.tMass != y.tMass)
            return x.tMass < y.tMass;
        if (x.lfTag < y.lfTag)
            return true;
        if (x.lfTag == y.lfTag)
            return x.tProID < y.tProID;
        return false;
    }
};

} // namespace PeptideIndex

#endif
