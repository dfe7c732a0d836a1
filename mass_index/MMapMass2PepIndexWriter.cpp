/*
 * Turns record files sorted by mass into idx/dat pairs: idx holds each distinct mass with the
 * position of its first record, dat the peptide identifiers in record order. Open loads the meta
 * data, then WriteIndex goes through the ranges, writing each pair before its mass count and the
 * running total go to the meta file. WriteRangePair makes a single pair from given arguments and
 * leaves the meta file alone. Both routes share _WritePair and the identifier counter m_tPepID,
 * which runs on from one range to the next in WriteIndex.
 */
#include "MMapMass2PepIndexWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <ace/OS_NS_fcntl.h>

#include "DecimalLines.h"
#include "ErrInfo.h"
#include "FilePtr.h"
#include "IndexFileNames.h"
#include "IndexRecordIO.h"
#include "Mass2PepFiles.h"
#include "Mass2PepOutFile.h"

namespace PeptideIndex {

namespace {

const char *const CLASS_NAME = "CMMapMass2PepIndexWriter";
const char *const UNKNOWN = "Unknown Error!";
const size_t READ_RECORDS = 1 << 16; // records per read of a record file

using FilePtr = proteomics_sdk::CFilePtr;

// The two text listings of the current dat file; absent when switched off.
class CListings {
public:
    // The names are fixed and relative to the current folder, and opening with "w" empties an
    // existing file, so each pair's listings replace those of the pair before.
    explicit CListings(bool bOn)
    {
        if (!bOn)
            return;
        m_fpIdx.reset(_Create("idx.txt"));
        m_fpId.reset(_Create("id.txt"));
        m_idx.SetFile(m_fpIdx.get());
        m_id.SetFile(m_fpId.get());
    }
    bool On() const { return m_fpIdx != nullptr; }
    void Idx(uint32_t tMass, uint32_t tStart)
    {
        if (On() && !m_idx.Line(tMass, tStart))
            _Fail("idx.txt");
    }
    void Id(uint32_t tID)
    {
        if (On() && !m_id.Line(tID))
            _Fail("id.txt");
    }
    void Close()
    {
        if (!On())
            return;
        // The last lines may still sit in the CDecimalLines buffer, so Flush has to come before
        // the close. The close is checked too, because stdio can hold data back and report a
        // failed write only then.
        if (!m_idx.Flush() || !proteomics_sdk::CloseFilePtr(m_fpIdx))
            _Fail("idx.txt");
        if (!m_id.Flush() || !proteomics_sdk::CloseFilePtr(m_fpId))
            _Fail("id.txt");
    }

private:
    static FILE *_Create(const char *szName)
    {
        FILE *fp = std::fopen(szName, "w");
        if (!fp)
            Mass2PepFail(CLASS_NAME, "_SaveMap2File", "Can't create file!",
                         {std::string("strFileName = ") + szName, std::string("strError = ") + std::strerror(errno)});
        return fp;
    }
    [[noreturn]] static void _Fail(const char *szName)
    {
        Mass2PepFail(CLASS_NAME, "_SaveMap2File", "Can't write file!", {std::string("strFileName = ") + szName});
    }

    FilePtr m_fpIdx, m_fpId;
    CDecimalLines m_idx, m_id;
};

} // namespace

// Must come before WriteIndex, which takes the head, the items and the work folder from
// m_metaReader.
void CMMapMass2PepIndexWriter::Open(std::string strWorkPath, std::string strMetaName)
{
    proteomics_sdk::GuardErrQuiet(CLASS_NAME, "Open", "", UNKNOWN, [&] {
        m_metaReader.Load(strWorkPath, strMetaName);
        m_metaReader.CloseFile();
    });
}

void CMMapMass2PepIndexWriter::WriteIndex()
{
    proteomics_sdk::GuardErrQuiet(CLASS_NAME, "WriteIndex", "", UNKNOWN, [&] {
        const _META_HEAD &stHead = m_metaReader.GetMetaHead();
        for (int n = 0; n < int(stHead.tIdxNum); ++n) {
            _WriteIndex(n);
            m_metaCreater.Load(m_metaReader.GetWorkDir(), stHead.cDBName, stHead.cEnzyme);
            m_metaCreater.SetMetaHead(stHead);
            // m_tMassNum is the sum so far, rewritten after each range: ranges with 3 and 4
            // distinct masses write 3, then 7.
            m_metaCreater.WriteTotalMass(m_tMassNum);
        }
    });
}

void CMMapMass2PepIndexWriter::_WriteIndex(int n)
{
    // at() throws if the head announces more ranges than there are items.
    const _META_ITEM stItem = m_metaReader.GetMetaItems().at(n);
    const _META_HEAD &stHead = m_metaReader.GetMetaHead();
    const std::string strRecords =
        RangeFileName(IndexStem(m_metaReader.GetWorkDir(), stHead), n, RecordsFile(stHead.bPep2Pro));
    const uint32_t tRecords = stItem.tUniquePepSQNum;
    const uint32_t tMassNum = _WritePair(strRecords, tRecords, stHead.bPep2Pro,
                                         Mass2PepStem(m_metaReader.GetWorkDir(), stHead, n));
    _WriteMeta(n, tMassNum);
    m_tMassNum += tMassNum;
    if (m_fnProgress)
        m_fnProgress(n, stHead.tIdxNum, tRecords, tMassNum);
}

// tFirstID numbers the first record of this range: 100 with three records puts 100, 101 and 102
// into dat. The positions in idx still count from 0, as they refer to this dat file. Returns the
// number of distinct masses.
uint32_t CMMapMass2PepIndexWriter::WriteRangePair(const std::string &strRecords, uint32_t tRecords, bool bPep2Pro,
                                                  const std::string &strStem, uint32_t tFirstID)
{
    uint32_t tMassNum = 0;
    proteomics_sdk::GuardErrQuiet(CLASS_NAME, "WriteRangePair", "", UNKNOWN, [&] {
        m_tPepID = tFirstID;
        tMassNum = _WritePair(strRecords, tRecords, bPep2Pro, strStem);
    });
    return tMassNum;
}

// Reads the records in batches and writes both files in one pass, so memory use doesn't grow with
// the range. The caller sets m_tPepID beforehand; it is advanced by one per record and left at the
// next free identifier.
uint32_t CMMapMass2PepIndexWriter::_WritePair(const std::string &strRecords, uint32_t tRecords, bool bPep2Pro,
                                              const std::string &strStem)
{
    const size_t tStride = bPep2Pro ? PEP_EX_RECORD_SIZE : PEP_RECORD_SIZE;

    CMass2PepHandle in(ACE_OS::open(strRecords.c_str(), O_RDONLY, ACE_DEFAULT_OPEN_PERMS));
    if (!in.Valid())
        Mass2PepFail(CLASS_NAME, "_WriteIndex", "Can't open file!", {"strFileName = " + strRecords});
    const int64_t lSize = Mass2PepFileSize(in.Get());
    // Checked before the output files are set up. Only a file that is too short is refused; bytes
    // beyond tRecords records are ignored. The product is formed in 64 bits so that a large count
    // can't wrap.
    if (lSize < 0 || uint64_t(lSize) < uint64_t(tRecords) * tStride)
        Mass2PepFail(CLASS_NAME, "_WriteIndex", "Record file shorter than its meta item says!",
                     {"strFileName = " + strRecords, "tFileSize = " + std::to_string(lSize),
                      "tUniquePepSQNum = " + std::to_string(tRecords)});

    CMass2PepOutFile idx(CLASS_NAME, strStem + MASS2PEP_IDX_EXT);
    CMass2PepOutFile dat(CLASS_NAME, strStem + MASS2PEP_DAT_EXT);
    CListings listings(m_bListings);
    CDecimalLines counter(m_bCounterLines ? stdout : nullptr);

    // Records ascend by mass, so each run of equal masses is one idx entry and
    // the dat entries are the identifiers in record order. A mass of 0 (never
    // written by the builders) gets no idx entry.
    std::vector<unsigned char> vcBuf(READ_RECORDS * tStride);
    uint32_t tPrev = 0, tMassNum = 0;
    for (uint32_t i = 0; i < tRecords;) {
        // The last batch may be smaller: 70000 records are read as 65536 and then 4464.
        const size_t tBatch = std::min<size_t>(READ_RECORDS, tRecords - i);
        size_t tDone = 0;
        // At the end of the file read_n returns 0 rather than a negative value, so the byte count
        // in tDone is needed to notice a short read.
        if (ACE_OS::read_n(in.Get(), vcBuf.data(), tBatch * tStride, &tDone) < 0 || tDone != tBatch * tStride)
            Mass2PepFail(CLASS_NAME, "_WritePep2Map", "Can't read file!", {"strFileName = " + strRecords});
        for (size_t r = 0; r < tBatch; ++r, ++i) {
            const uint32_t tMass = GetU32LE(vcBuf.data() + r * tStride);
            // A lower mass after a higher one would split a mass over several idx entries and
            // leave idx unsorted, so it ends the build.
            if (tMass < tPrev)
                Mass2PepFail(CLASS_NAME, "_WritePep2Map", "Records are not sorted by mass!",
                             {"strFileName = " + strRecords, "tRecord = " + std::to_string(i)});
            // Masses 500, 500, 700 with m_tPepID at 10 give idx (500, 0) and (700, 2), dat 10, 11,
            // 12, and a result of 2. tPrev is kept across batches, so a run that crosses a batch
            // border still gets one entry.
            if (tMass != tPrev) {
                tPrev = tMass;
                idx.PutU32(tMass);
                idx.PutU32(i);
                listings.Idx(tMass, i);
                ++tMassNum;
            }
            dat.PutU32(m_tPepID);
            listings.Id(m_tPepID);
            ++m_tPepID;
            if (m_bCounterLines)
                counter.Line(i);
        }
    }
    // After the record numbers, counted from 0, come the numbers 1 to tMassNum, one for each idx
    // entry.
    for (uint32_t k = 1; m_bCounterLines && k <= tMassNum; ++k)
        counter.Line(k);
    counter.Flush();

    // Reached only when all records have been read and put; a failure above leaves by exception
    // before either file is committed.
    idx.Commit();
    dat.Commit();
    listings.Close();
    return tMassNum;
}

// The creater is loaded with the same folder, database and enzyme names and given the head before
// the count of item n is written. WriteIndex keeps the same order for the total.
void CMMapMass2PepIndexWriter::_WriteMeta(int n, uint32_t tMassNum)
{
    const _META_HEAD &stHead = m_metaReader.GetMetaHead();
    m_metaCreater.Load(m_metaReader.GetWorkDir(), stHead.cDBName, stHead.cEnzyme);
    m_metaCreater.SetMetaHead(stHead);
    m_metaCreater.WriteMetaItemMass(n, tMassNum);
}

} // namespace PeptideIndex
