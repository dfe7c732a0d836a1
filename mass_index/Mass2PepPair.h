#ifndef PEPTIDEINDEX_MASS2PEPPAIR_H
#define PEPTIDEINDEX_MASS2PEPPAIR_H

#include <peptideindex/mass_index/WeighMapExport.h>

#include <cstdint>
#include <string>

namespace PeptideIndex {

// The files of one dat file a pair reads.
struct CMass2PepFileNames {
    std::string strIdx, strDat;
    std::string strRecords; // the peptide index's records file
    uint64_t tRecordSize = 0;
};

// The opened idx and dat files of one dat file, with the peptide records they
// point into, as the readers look into them. Reads outside the files, short
// reads and sizes that are not whole entries fail as damaged files.
class WEIGHMAP_EXPORT CMass2PepPair {
public:
    virtual ~CMass2PepPair() {}
    uint64_t IdxNum() const { return m_tIdxNum; }
    uint64_t DatNum() const { return m_tDatNum; }
    uint64_t RecordNum() const { return m_tRecordNum; }
    virtual void ReadIdx(uint64_t j, uint32_t &tMass, uint32_t &tStart) = 0;
    virtual uint32_t ReadDat(uint64_t e) = 0;
    // The stored mass of the dat file's record r.
    virtual uint32_t ReadRecordMass(uint64_t r) = 0;

    const std::string &IdxPath() const { return m_strIdxPath; }
    const std::string &DatPath() const { return m_strDatPath; }
    const std::string &RecordPath() const { return m_strRecordPath; }

protected:
    std::string m_strIdxPath, m_strDatPath, m_strRecordPath;
    uint64_t m_tIdxNum = 0, m_tDatNum = 0, m_tRecordNum = 0;
};

} // namespace PeptideIndex

#endif
