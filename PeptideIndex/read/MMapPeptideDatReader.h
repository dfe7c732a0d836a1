#ifndef PEPTIDEINDEX_MMAPPEPTIDEDATREADER_H
#define PEPTIDEINDEX_MMAPPEPTIDEDATREADER_H

#include <cstdint>
#include <vector>

#include <peptideindex/format/MappedFile.h>
#include <peptideindex/read/PeptideDatReaderBase.h>

namespace PeptideIndex {

// Reads an index through read-only shared mappings: one peptide file at a time
// (the one holding the identifier asked for) and each protein-list file from
// its first use on. Records are copied out of the mapped view, bounds-checked
// against the mapping's size.
class CMMapPeptideDatReader : public CPeptideDatReaderBase {
public:
    CMMapPeptideDatReader();
    CMMapPeptideDatReader(const CMMapPeptideDatReader &) = delete;
    CMMapPeptideDatReader &operator=(const CMMapPeptideDatReader &) = delete;
    ~CMMapPeptideDatReader() override;

    using CPeptideDatReaderBase::GetByID;
    bool GetByID(_PEP_INFO &stPep, uint32_t tSQID) override;
    bool GetByID(_PEP_INFO_EX &stPep, uint32_t tSQID) override;
    void Close() override;
    void OpenPep2Pro(uint32_t tDatNum) override;
    // Makes the peptide file of dat tDatNum the mapped one (no-op if it is).
    void MapDatFile(uint32_t tDatNum);

    // Number of mappings made of peptide files so far; lets tests see remapping.
    uint32_t _GetDatMapCount() const { return m_tDatMapCount; }

protected:
    void _OpenFiles() override;
    void _CloseFiles() override;
    bool _ReadDat(uint32_t tDatNum, uint64_t tOffset, unsigned char *p, size_t tSize) override;
    const unsigned char *_PeekDat(uint32_t tDatNum, uint64_t tOffset, size_t tSize) override;
    bool _ReadPep2Pro(uint64_t tOffset, unsigned char *p, size_t tSize) override;
    uint64_t _Pep2ProSize() const override { return m_pCurPep2ProMap ? m_pCurPep2ProMap->Size() : 0; }

private:
    static constexpr uint32_t NO_DAT = 10000; // dat numbers stay below 256
    // MapDatFile's work when the file is not the mapped one; kept apart so the
    // check per read stays a comparison.
    void _MapDatFile(uint32_t tDatNum);
    // The records file of tDatNum, mapped and marked current: what each record read starts with.
    const CMappedFile &_CurrentDat(uint32_t tDatNum);

    uint32_t m_tCurDatNum = NO_DAT;
    CMappedFile m_datMap; // one peptide file is mapped at a time
    std::vector<CMappedFile> m_vPep2ProMaps;
    const CMappedFile *m_pCurPep2ProMap = nullptr;
    uint32_t m_tDatMapCount = 0;
};

} // namespace PeptideIndex

#endif
