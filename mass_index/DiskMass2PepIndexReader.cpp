/*
 * Serves the entries of a mass-to-peptide file pair, and the masses of its record file, through
 * stdio streams. CDiskMass2PepIndexReader only supplies _OpenPair; the query logic belongs to its
 * base class, which sees a CDiskPair through the CMass2PepPair interface. The pair holds one
 * CDiskEntries each for idx and dat, which checks the file size on opening and the entry number on
 * each read. Failures leave through Mass2PepFail. The streams remember their position, so a pair
 * carries state that changes with each read.
 */
#include <peptideindex/mass_index/DiskMass2PepIndexReader.h>

#include <cstdio>

#include <peptideindex/common/FilePtr.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/mass_index/Mass2PepFiles.h>
#include <peptideindex/mass_index/Mass2PepRecords.h>

namespace PeptideIndex {

namespace {

const char *const CLASS_NAME = "CDiskMass2PepIndexReader";

using FilePtr = proteomics_sdk::CFilePtr;

// One stream with its size in entries; seeks only when a read is not the next one.
class CDiskEntries {
public:
    // The file size comes from seeking to the end and must be a whole number of entries: with
    // 8-byte entries, 24 bytes give 3 and 20 bytes are refused as damaged. A failed seek or ftell
    // leaves lSize at -1 and takes the same exit. An empty file passes with 0 entries.
    CDiskEntries(const std::string &strPath, uint64_t tEntrySize, const char *szOpenFailure,
                 Mass2PepFailure eOpenFailure)
        : m_strPath(strPath), m_tEntrySize(tEntrySize)
    {
        m_fp.reset(std::fopen(strPath.c_str(), "rb"));
        if (!m_fp)
            Mass2PepFail(eOpenFailure, CLASS_NAME, "_OpenIDXFiles", szOpenFailure, {"strFileName = " + strPath});
        long lSize = -1;
        if (std::fseek(m_fp.get(), 0, SEEK_END) == 0)
            lSize = std::ftell(m_fp.get());
        if (lSize < 0 || uint64_t(lSize) % tEntrySize != 0)
            Mass2PepFail(Mass2PepFailure::Damaged, CLASS_NAME, "_OpenIDXFiles", "Damaged index file!",
                         {"strFileName = " + strPath});
        m_tNum = uint64_t(lSize) / tEntrySize;
        // The stream now stands at the end of the file. UINT64_MAX equals no valid entry number,
        // so the first Read has to seek.
        m_tAt = UINT64_MAX;
    }
    uint64_t Num() const { return m_tNum; }
    void Read(uint64_t i, unsigned char *p)
    {
        if (i >= m_tNum)
            Mass2PepFail(Mass2PepFailure::Damaged, CLASS_NAME, "_GetIDs", "Damaged index file!",
                         {"strFileName = " + m_strPath});
        // After entry 5 is read m_tAt is 6, so reading 6 next skips the seek, while reading 9
        // seeks first. A failed seek and a short read both fall through to the failure below.
        if (m_tAt != i && std::fseek(m_fp.get(), long(i * m_tEntrySize), SEEK_SET) != 0)
            m_tAt = UINT64_MAX;
        else if (std::fread(p, 1, m_tEntrySize, m_fp.get()) == m_tEntrySize) {
            m_tAt = i + 1;
            return;
        }
        Mass2PepFail(CLASS_NAME, "_GetIDs", "Cannot read file!", {"strFileName = " + m_strPath});
    }

private:
    std::string m_strPath;
    uint64_t m_tEntrySize;
    FilePtr m_fp;
    uint64_t m_tNum = 0;
    uint64_t m_tAt; // entry the stream is positioned at
};

class CDiskPair : public CMass2PepPair {
public:
    // Members are built in declaration order, idx first. If both files are absent the pair is
    // therefore reported as Missing, while an idx file whose dat file can't be opened counts as
    // Damaged.
    CDiskPair(const CMass2PepFileNames &names)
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
    // An idx entry is two little-endian 32-bit numbers: the mass, then the position in the dat
    // file where the entries of that mass start.
    void ReadIdx(uint64_t j, uint32_t &tMass, uint32_t &tStart) override
    {
        unsigned char ac[MASS2PEP_IDX_ENTRY];
        m_idx.Read(j, ac);
        tMass = GetU32LE(ac);
        tStart = GetU32LE(ac + 4);
    }
    uint32_t ReadDat(uint64_t e) override
    {
        unsigned char ac[MASS2PEP_DAT_ENTRY];
        m_dat.Read(e, ac);
        return GetU32LE(ac);
    }
    uint32_t ReadRecordMass(uint64_t r) override { return m_records.Mass(r); }

private:
    CDiskEntries m_idx, m_dat;
    CMass2PepRecords m_records;
};

} // namespace

CDiskMass2PepIndexReader::CDiskMass2PepIndexReader() : CMass2PepReaderBase(CLASS_NAME) {}

std::unique_ptr<CMass2PepPair> CDiskMass2PepIndexReader::_OpenPair(const CMass2PepFileNames &names)
{
    // The caller owns the pair; destroying it closes the streams.
    return std::make_unique<CDiskPair>(names);
}

} // namespace PeptideIndex
