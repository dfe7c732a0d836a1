#ifndef PEPTIDEINDEX_RANDOMPEPTIDEREADER_H
#define PEPTIDEINDEX_RANDOMPEPTIDEREADER_H

#include <cstdint>

#include <peptideindex/read/PeptideReader.h>

namespace PeptideIndex {

// Sequential plus random access by peptide identifier and by mass.
class CRandomPeptideReader : public CPeptideReader {
public:
    ~CRandomPeptideReader() override {}

    virtual bool GetByID(_PEP_SQ &stPep, uint32_t tSQID) = 0;
    virtual bool GetByID(_PEP_SQ_EX &stPep, uint32_t tSQID) = 0;
    // tMass in whole daltons; see CPeptideDatReaderBase::GetIDByMass for the rule.
    virtual uint32_t GetIDByMass(uint32_t tMass) = 0;
};

} // namespace PeptideIndex

#endif
