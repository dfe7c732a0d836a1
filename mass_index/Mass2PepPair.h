#ifndef PEPTIDEINDEX_MASS2PEPPAIR_H
#define PEPTIDEINDEX_MASS2PEPPAIR_H

#include "WeighMapExport.h"

#include <cstdint>
#include <string>

namespace PeptideIndex {

// The opened idx and dat files of one dat file, as the readers look into them.
// Reads outside the files, short reads and sizes that are not whole entries
// fail as damaged files.
class WEIGHMAP_EXPORT CMass2PepPair {
public:
    virtual ~CMass2PepPair() {}
    uint64_t IdxNum() const { return m_tIdxNum; }
    uint64_t DatNum() const { return m_tDatNum; }
    virtual void ReadIdx(uint64_t j, uint32_t &tMass, uint32_t &tStart) = 0;
    virtual uint32_t ReadDat(uint64_t e) = 0;

    const std::string &IdxPath() const { return m_strIdxPath; }
    const std::string &DatPath() const { return m_strDatPath; }

protected:
    std::string m_strIdxPath, m_strDatPath;
    uint64_t m_tIdxNum = 0, m_tDatNum = 0;
};

} // namespace PeptideIndex

#endif
