/*
 * Serves the masses of a records file from one in-memory block, going back to disk only when the
 * wanted record lies outside it. Construction opens the file, derives the record count from its
 * size and sizes the block; each lookup then checks the record number, refills the block if needed
 * and decodes the mass. Lookups change the cached block, so threads must not share an object
 * without locking.
 */
#include <peptideindex/mass_index/Mass2PepRecords.h>

#include <ace/OS_NS_fcntl.h>
#include <ace/OS_NS_unistd.h>

#include <peptideindex/format/IndexRecordIO.h>

namespace PeptideIndex {

namespace {
constexpr uint64_t BLOCK_BYTES = 8192;
} // namespace

CMass2PepRecords::CMass2PepRecords(const char *szClass, const std::string &strPath, uint64_t tRecordSize)
    : m_szClass(szClass), m_strPath(strPath), m_tRecordSize(tRecordSize),
      m_handle(ACE_OS::open(strPath.c_str(), O_RDONLY, ACE_DEFAULT_OPEN_PERMS))
{
    if (!m_handle.Valid())
        Mass2PepFail(Mass2PepFailure::Damaged, m_szClass, "_OpenIDXFiles", "Can't open records file!", {"strFileName = " + strPath});
    const int64_t lSize = Mass2PepFileSize(m_handle.Get());
    if (lSize < 0 || uint64_t(lSize) % tRecordSize != 0)
        Mass2PepFail(Mass2PepFailure::Damaged, m_szClass, "_OpenIDXFiles",
                     "Records file size does not match its meta item!",
                     {"strFileName = " + strPath});
    m_tNum = uint64_t(lSize) / tRecordSize;
    // Cut to whole records so that none straddles the block's end: 19-byte records give 8189
    // bytes, or 431 records.
    m_vcBlock.resize(BLOCK_BYTES - BLOCK_BYTES % tRecordSize);
}

uint32_t CMass2PepRecords::Mass(uint64_t r)
{
    if (r >= m_tNum)
        Mass2PepFail(Mass2PepFailure::Damaged, m_szClass, "_GetIDs", "Damaged index file!", {"strFileName = " + m_strPath});
    // m_tCount starts at 0, so the first call reads. With 19-byte records, a miss at r = 1000
    // loads 998 to 1428.
    if (r < m_tFirst || r >= m_tFirst + m_tCount) {
        // A block from a little before r: the walk reads the record before an entry's start too.
        const uint64_t tFirst = r >= 2 ? r - 2 : 0;
        const uint64_t tCount = std::min<uint64_t>(m_vcBlock.size() / m_tRecordSize, m_tNum - tFirst);
        const ssize_t n = ACE_OS::pread(m_handle.Get(), m_vcBlock.data(), tCount * m_tRecordSize,
                                        static_cast<ACE_OFF_T>(tFirst * m_tRecordSize));
        if (n < 0 || uint64_t(n) != tCount * m_tRecordSize)
            Mass2PepFail(m_szClass, "_GetIDs", "Cannot read file!", {"strFileName = " + m_strPath});
        m_tFirst = tFirst;
        m_tCount = tCount;
    }
    return GetU32LE(&m_vcBlock[(r - m_tFirst) * m_tRecordSize]);
}

} // namespace PeptideIndex
