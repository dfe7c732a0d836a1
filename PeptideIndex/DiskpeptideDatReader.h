#ifndef PEPTIDEINDEX_DISKPEPTIDEDATREADER_H
#define PEPTIDEINDEX_DISKPEPTIDEDATREADER_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "PeptideDatReaderBase.h"

namespace PeptideIndex {

// Reads an index through buffered streams: every peptide file is opened at
// Open and kept open, protein-list files are opened on first use.
class CDiskPeptideDatReader : public CPeptideDatReaderBase {
public:
    CDiskPeptideDatReader();
    CDiskPeptideDatReader(const CDiskPeptideDatReader &) = delete;
    CDiskPeptideDatReader &operator=(const CDiskPeptideDatReader &) = delete;
    ~CDiskPeptideDatReader() override; // releases whatever Close was not called for

    using CPeptideDatReaderBase::GetByID;
    void OpenPep2Pro(uint32_t tDatNum) override;

protected:
    void _OpenFiles() override;
    void _CloseFiles() override;
    bool _ReadDat(uint32_t tDatNum, uint64_t tOffset, unsigned char *p, size_t tSize) override;
    bool _ReadPep2Pro(uint64_t tOffset, unsigned char *p, size_t tSize) override;

private:
    static bool _ReadAt(FILE *fp, uint64_t tOffset, unsigned char *p, size_t tSize);

    uint32_t m_tCurDatNum = 0;
    FILE *m_pCurDatFile = nullptr;
    std::vector<FILE *> m_vpDatFiles;
    std::vector<FILE *> m_vpPep2ProFiles;
    FILE *m_pCurPep2ProFile = nullptr;
};

} // namespace PeptideIndex

#endif
