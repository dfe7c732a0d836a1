#ifndef PEPTIDEINDEX_MASS2PEPRECORDS_H
#define PEPTIDEINDEX_MASS2PEPRECORDS_H

#include <cstdint>
#include <string>
#include <vector>

#include <peptideindex/mass_index/Mass2PepFiles.h>

namespace PeptideIndex {

// The masses of a peptide records file, read through a block of the records
// a query asks about: a window's records lie together, so a few reads serve
// a whole window, where a mapping or a read per record would cost more than
// the query itself.
class CMass2PepRecords {
public:
    // Fails as szMethod's "Can't open records file!" when the file cannot be opened.
    CMass2PepRecords(const char *szClass, const std::string &strPath, uint64_t tRecordSize);
    uint64_t Num() const { return m_tNum; }
    // The stored mass of record r (< Num()).
    uint32_t Mass(uint64_t r);

private:
    const char *m_szClass;
    std::string m_strPath;
    uint64_t m_tRecordSize;
    CMass2PepHandle m_handle;
    uint64_t m_tNum = 0;
    std::vector<unsigned char> m_vcBlock;
    uint64_t m_tFirst = 0, m_tCount = 0; // records held in m_vcBlock
};

} // namespace PeptideIndex

#endif
