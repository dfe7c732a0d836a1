#ifndef PEPTIDEINDEX_PEPTIDEREADER_H
#define PEPTIDEINDEX_PEPTIDEREADER_H

#include <cstdint>
#include <string>
#include <vector>

#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/SeqStore/RandomReader.h>

namespace PeptideIndex {

// Sequential reading of a peptide index. Objects come from CPeptideReaderFactory;
// the caller owns them. Call order: Open, reads, Close, destruction.
class CPeptideReader {
public:
    virtual ~CPeptideReader() {}

    virtual void Open(const std::string &strPath) = 0;
    // bFlag is kept for callers of the family and not used. bSQEX: fetch
    // sequences in the protein source's extended form.
    virtual void Open(const std::string &strWorkPath, const std::string &strMetaName, bool bFlag,
                      ProteinIndex::ProteinRandomReaderType eProType, bool bSQEX) = 0;
    virtual void Close() = 0;
    virtual bool GetNext(_PEP_SQ &stPep) = 0;
    virtual bool GetNext(_PEP_SQ_EX &stPep) = 0;
    // Appends the protein numbers of the list at byte tPos of dat file cDatNum.
    virtual bool GetProIDByPos(unsigned char cDatNum, uint32_t tPos, std::vector<uint32_t> &vtProID) = 0;
    virtual uint32_t GetCurrentID() const = 0;
};

} // namespace PeptideIndex

#endif
