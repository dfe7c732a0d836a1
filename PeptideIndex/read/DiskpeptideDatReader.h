#ifndef PEPTIDEINDEX_DISKPEPTIDEDATREADER_H
#define PEPTIDEINDEX_DISKPEPTIDEDATREADER_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include <peptideindex/format/FileHandle.h>
#include <peptideindex/read/PeptideDatReaderBase.h>

namespace PeptideIndex {

// Reads an index through buffered streams: every peptide file is opened at
// Open and kept open, protein-list files are opened on first use.
class CDiskPeptideDatReader : public CPeptideDatReaderBase {
public:
    CDiskPeptideDatReader();
    CDiskPeptideDatReader(const CDiskPeptideDatReader &) = delete;
    CDiskPeptideDatReader &operator=(const CDiskPeptideDatReader &) = delete;
    ~CDiskPeptideDatReader() override;

    using CPeptideDatReaderBase::GetByID;
    void OpenPep2Pro(uint32_t tDatNum) override;

protected:
    void _OpenFiles() override;
    void _CloseFiles() override;
    bool _ReadDat(uint32_t tDatNum, uint64_t tOffset, unsigned char *p, size_t tSize) override;
    bool _ReadPep2Pro(uint64_t tOffset, unsigned char *p, size_t tSize) override;
    uint64_t _Pep2ProSize() const override { return m_vtPep2ProSize[m_tCurPep2ProNum]; }

private:
    struct CStreamPos {
        uint64_t tPos = 0;                // where the stream stands
        uint64_t tReadEnd = UINT64_MAX;   // end of the last positioned read
    };
    // Continues a stream read where the last one ended; any other offset is one
    // positioned read that leaves the stream where it was, unless it continues
    // the last positioned read: a walk begun at a random place then moves the
    // stream there and reads on from its buffer.
    static bool _ReadAt(FILE *fp, CStreamPos &stPos, uint64_t tOffset, unsigned char *p, size_t tSize);

    uint32_t m_tCurDatNum = 0;
    FILE *m_pCurDatFile = nullptr;
    std::vector<CFilePtr> m_vpDatFiles;
    std::vector<CFilePtr> m_vpPep2ProFiles; // empty until first use
    FILE *m_pCurPep2ProFile = nullptr;
    std::vector<CStreamPos> m_vtDatPos;     // stream position of each peptide file
    std::vector<CStreamPos> m_vtPep2ProPos; // and of each protein-list file
    std::vector<uint64_t> m_vtPep2ProSize; // size of each protein-list file, once open
    uint32_t m_tCurPep2ProNum = 0;
};

} // namespace PeptideIndex

#endif
