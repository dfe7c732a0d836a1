/*
 * Serves the entries of a mass-to-peptide file pair from read-only memory maps. _OpenPair gives
 * the base class a CMappedPair, whose two CMappedEntries check size and open failures once, at
 * construction, and the entry number on each access. After that a lookup is pointer arithmetic
 * plus a little-endian decode, with no stream position to keep. The base class works through the
 * CMass2PepPair interface and does not deal with the maps itself.
 */
#include <peptideindex/mass_index/MMapMass2PepIndexReader.h>

#include <ace/Mem_Map.h>
#include <ace/OS_NS_fcntl.h>

#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/mass_index/Mass2PepFiles.h>
#include <peptideindex/mass_index/Mass2PepRecords.h>

namespace PeptideIndex {

namespace {

const char *const CLASS_NAME = "CMMapMass2PepIndexReader";

// A whole file mapped read-only; an empty file is not mapped at all.
class CMappedEntries {
public:
    // The steps build on each other: the handle gives the size, the size gives the entry count and
    // the length to map. A size that is no multiple of the entry size is refused before mapping;
    // 20 bytes of 8-byte entries, for example.
    CMappedEntries(const std::string &strPath, uint64_t tEntrySize, const char *szOpenFailure,
                   Mass2PepFailure eOpenFailure)
        : m_strPath(strPath), m_tEntrySize(tEntrySize),
          m_handle(ACE_OS::open(strPath.c_str(), O_RDONLY, ACE_DEFAULT_OPEN_PERMS))
    {
        if (!m_handle.Valid())
            Mass2PepFail(eOpenFailure, CLASS_NAME, "_OpenIDXFiles", szOpenFailure, {"strFileName = " + strPath});
        const int64_t lSize = Mass2PepFileSize(m_handle.Get());
        if (lSize < 0 || uint64_t(lSize) % tEntrySize != 0)
            Mass2PepFail(Mass2PepFailure::Damaged, CLASS_NAME, "_OpenIDXFiles", "Damaged index file!",
                         {"strFileName = " + strPath});
        m_tNum = uint64_t(lSize) / tEntrySize;
        // A mapping of length 0 is an error on common platforms. For an empty file m_p stays null
        // and m_tNum 0, so At refuses each index before it would use the pointer.
        if (lSize > 0) {
            if (m_map.map(m_handle.Get(), static_cast<size_t>(lSize), PROT_READ, ACE_MAP_SHARED) == -1)
                Mass2PepFail(eOpenFailure, CLASS_NAME, "_OpenIDXFiles", szOpenFailure, {"strFileName = " + strPath});
            m_p = static_cast<const unsigned char *>(m_map.addr());
        }
    }
    ~CMappedEntries() { m_map.close(); } // unmaps; the handle closes after
    uint64_t Num() const { return m_tNum; }
    // The pointer leads into the mapping and is valid only while this object lives. With 8-byte
    // entries, At(2) is 16 bytes past the start. The index check is what keeps a wrong start value
    // in an idx file from leading outside the map.
    const unsigned char *At(uint64_t i) const
    {
        if (i >= m_tNum)
            Mass2PepFail(Mass2PepFailure::Damaged, CLASS_NAME, "_GetIDs", "Damaged index file!",
                         {"strFileName = " + m_strPath});
        return m_p + i * m_tEntrySize;
    }

private:
    std::string m_strPath;
    uint64_t m_tEntrySize;
    CMass2PepHandle m_handle;
    // Declared after m_handle, so it is also destroyed before the handle it was mapped from.
    ACE_Mem_Map m_map;
    const unsigned char *m_p = nullptr;
    uint64_t m_tNum = 0;
};

class CMappedPair : public CMass2PepPair {
public:
    // The idx file is opened first, so a pair with neither file is Missing; an idx file without a
    // dat file that opens is Damaged.
    CMappedPair(const CMass2PepFileNames &names)
        : m_idx(names.strIdx, MASS2PEP_IDX_ENTRY, "Can't open index file!", Mass2PepFailure::Missing),
          m_dat(names.strDat, MASS2PEP_DAT_ENTRY, "Can't open data file!", Mass2PepFailure::Damaged),
          m_records(CLASS_NAME, names.strRecords, names.tRecordSize)
    {
        const std::string &strIdxPath = names.strIdx, &strDatPath = names.strDat;
        m_strIdxPath = strIdxPath;
        m_strDatPath = strDatPath;
        m_tIdxNum = m_idx.Num();
        m_tDatNum = m_dat.Num();
        m_strRecordPath = names.strRecords;
        m_tRecordNum = m_records.Num();
    }
    void ReadIdx(uint64_t j, uint32_t &tMass, uint32_t &tStart) override
    {
        // One bounds check covers both numbers, since At vouches for a whole entry.
        const unsigned char *p = m_idx.At(j);
        tMass = GetU32LE(p);
        tStart = GetU32LE(p + 4);
    }
    uint32_t ReadDat(uint64_t e) override { return GetU32LE(m_dat.At(e)); }
    uint32_t ReadRecordMass(uint64_t r) override { return m_records.Mass(r); }

private:
    CMappedEntries m_idx, m_dat;
    CMass2PepRecords m_records;
};

} // namespace

CMMapMass2PepIndexReader::CMMapMass2PepIndexReader() : CMass2PepReaderBase(CLASS_NAME) {}

std::unique_ptr<CMass2PepPair> CMMapMass2PepIndexReader::_OpenPair(const CMass2PepFileNames &names)
{
    // The caller owns the pair, and both maps last as long as it does.
    return std::make_unique<CMappedPair>(names);
}

} // namespace PeptideIndex
