#include <peptideindex/read/PeptideDatReaderBase.h>

#include <peptideindex/format/IndexSource.h>

#include <cstdlib>

#include <sys/stat.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string_view>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/format/IndexRecordIO.h>

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;
using proteomics_sdk::ThrowErr;

namespace {

const char *const UNKNOWN = "Caught an unkown exception!";
// GetIDByMass works in the builders' unit, not the head's field.
// Protein lists are read in slices so a corrupt count cannot force a huge allocation.
constexpr uint32_t LIST_SLICE = 4096;
// Mass sample for GetIDByMass: one mass per 32 identifiers, at most ~1M samples.
constexpr uint32_t SAMPLE_STEP = 32;
constexpr uint32_t MAX_SAMPLES = 1u << 20;
// m_vcSampleKnown: sample read and checked; and its bucket kept (m_pKeptMass).
constexpr unsigned char SAMPLE_KNOWN = 1, BUCKET_KEPT = 2;

// Whether the tHay bytes at pHay hold the tPep bytes at pPep (tPep > 0). Runs
// per list entry: blocks of 16 positions are screened on the peptide's first
// and last residue at once, which beats a general search on protein lengths.
bool Holds(const char *pHay, size_t tHay, const char *pPep, size_t tPep)
{
    if (tPep > tHay)
        return false;
    const size_t tLast = tPep - 1;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i vFirst = _mm_set1_epi8(pPep[0]), vLast = _mm_set1_epi8(pPep[tLast]);
    for (; i + 16 + tLast <= tHay; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pHay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pHay + i + tLast));
        unsigned uMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vFirst), _mm_cmpeq_epi8(b, vLast))));
        for (; uMask; uMask &= uMask - 1)
            if (std::memcmp(pHay + i + __builtin_ctz(uMask), pPep, tPep) == 0)
                return true;
    }
#endif
    for (; i + tLast < tHay; ++i)
        if (pHay[i] == pPep[0] && pHay[i + tLast] == pPep[tLast] && std::memcmp(pHay + i, pPep, tPep) == 0)
            return true;
    return false;
}

} // namespace

CPeptideDatReaderBase::CPeptideDatReaderBase(const char *szClass, bool bQuietPepSQ)
    : m_szClass(szClass), m_bQuietPepSQ(bQuietPepSQ)
{
}

CPeptideDatReaderBase::~CPeptideDatReaderBase() {}

void CPeptideDatReaderBase::_Fail(const char *szMethod, const char *szDetail,
                                  const std::vector<std::string> &vstrInfo) const
{
    CErrInfo err(m_szClass, szMethod, szDetail);
    for (const std::string &str : vstrInfo)
        err.Append(str);
    ThrowErr(err);
}

std::string CPeptideDatReaderBase::_DatPath(uint32_t tDatNum) const
{
    return PrefixedRangeFileName(m_strPrefix, tDatNum, RecordsFile(m_metaReader.GetMetaHead().bPep2Pro));
}

std::string CPeptideDatReaderBase::_Pep2ProPath(uint32_t tDatNum) const
{
    return PrefixedRangeFileName(m_strPrefix, tDatNum, ERangeFile::Pep2Pro);
}

CFilePtr CPeptideDatReaderBase::_OpenDat(uint32_t tDatNum) const
{
    const std::string strPath = _DatPath(tDatNum);
    CFilePtr fp = OpenFilePtr(strPath, "rb");
    if (!fp)
        _Fail("Open", "Cannot open file!", {"strFileName = " + strPath});
    const _META_HEAD &stHead = m_metaReader.GetMetaHead();
    const uint32_t tRecords = m_metaReader.GetMetaItems()[tDatNum].tUniquePepSQNum;
    const uint64_t tWant = uint64_t(tRecords) * (stHead.bPep2Pro ? PEP_EX_RECORD_SIZE : PEP_RECORD_SIZE);
    struct stat st;
    const long long llSize = fstat(fileno(fp.get()), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    if (llSize < 0 || uint64_t(llSize) != tWant)
        _Fail("Open", "Records file size does not match its meta item!",
              {"strFileName = " + strPath, "tFileSize = " + std::to_string(llSize),
               "tUniquePepSQNum = " + std::to_string(tRecords)});
    return fp;
}

void CPeptideDatReaderBase::Open(const std::string &strWorkPath, const std::string &strMetaName, bool,
                                 ProteinIndex::ProteinRandomReaderType eProType, bool bSQEX)
{
    auto fnContext = [&](CErrInfo &err) {
        err.Append("strWorkPath = " + strWorkPath);
        err.Append("strMetaName = " + strMetaName);
    };
    if (strWorkPath.empty() || strMetaName.empty()) {
        CErrInfo err(m_szClass, "Open", "Strings should not be null!");
        fnContext(err);
        ThrowErr(err);
    }
    GuardErr(m_szClass, "Open", "", UNKNOWN, fnContext, [&] {
        Close();
        m_pMassSample.reset();
        m_tSamples = 0;
        m_vcSampleKnown.clear();
        m_pKeptMass.reset();
        m_bSQEX = bSQEX;
        m_metaReader.Load(strWorkPath, strMetaName);
        m_metaReader.CloseFile(); // head and items are in memory; the handle is not needed
        m_metaReader.CheckForReading();
        m_strPrefix = m_metaReader.GetWorkDir() + RangePrefixOfMetaName(strMetaName);
        const std::string strMetaPath = m_metaReader.GetWorkDir() + strMetaName;
        uint64_t tResidueSpace = 0;
        m_settings = ReadIndexSettings(strMetaPath, &tResidueSpace);
        _LoadWeights();
        _LoadMissLimit();
        // The file the index was built from, not another one named like its stem.
        std::unique_ptr<ProteinIndex::CRandomReader> pSQReader(m_proFactory.GetRandomSQReader(eProType));
        pSQReader->ExpectResidueSpace(static_cast<size_t>(tResidueSpace));
        pSQReader->Open(strWorkPath, IndexDatabaseName(m_metaReader.GetWorkDir(), m_settings,
                                                       m_metaReader.GetMetaHead().cDBName));
        // Positions only mean something in the database the index was built from.
        CheckIndexSource(strMetaPath,
                         m_metaReader.GetWorkDir() + m_metaReader.GetMetaHead().cDBName, *pSQReader);
        m_pRandomSQReader = std::move(pSQReader);
        _LoadProteinBounds();
        // A meta file that counts fewer ranges than the index has (none at
        // all: an empty index), or names the other record kind, would hide
        // peptides; IndexBuild removes the range files an index no longer has.
        const uint32_t tIdxNum = m_metaReader.GetMetaHead().tIdxNum;
        for (ERangeFile eKind : {ERangeFile::PepEx, ERangeFile::Pep}) {
            const std::string strPath = PrefixedRangeFileName(m_strPrefix, tIdxNum, eKind);
            struct stat st;
            if (stat(strPath.c_str(), &st) == 0)
                _Fail("Open", "Records file beyond the meta file's dat count!",
                      {"strFileName = " + strPath, ErrNum("tIdxNum = ", tIdxNum)});
        }
        _OpenFiles();
        m_bOpen = true;
    });
}

void CPeptideDatReaderBase::Close()
{
    _CloseFiles();
    m_tLastSQID = UINT32_MAX;
    m_tAheadSQID = UINT32_MAX;
    m_tSpanSQID = UINT32_MAX;
    m_bOpen = false;
}

void CPeptideDatReaderBase::_Diagnose(const char *szWhat, uint32_t tSQID) const
{
    std::cout << m_szClass << "::" << szWhat << tSQID << std::endl;
    std::cout << "m_metaReader.GetMetaHead().tUniquePepSQNum" << _PepNum() << std::endl;
}

uint32_t CPeptideDatReaderBase::_Locate(uint32_t tSQID, uint32_t &tRecord) const
{
    uint32_t k = tSQID;
    const std::vector<_META_ITEM> &vstItems = m_metaReader.GetMetaItems();
    for (uint32_t i = 0; i < vstItems.size(); ++i) {
        if (k < vstItems[i].tUniquePepSQNum) {
            tRecord = k;
            return i;
        }
        k -= vstItems[i].tUniquePepSQNum;
    }
    // The head counts more peptides than the items hold: a damaged meta file.
    _Fail("GetByID", "Identifier lies in no dat file!",
          {ErrNum("tSQID = ", tSQID), ErrNum("tIdxNum = ", m_metaReader.GetMetaHead().tIdxNum)});
}

void CPeptideDatReaderBase::_ReadRecord(const char *szFamily, bool bEx, uint32_t tSQID, unsigned char *p,
                                        bool bNeighbours)
{
    if (!m_bOpen)
        _Fail("GetByID", "Reader is not open!", {ErrNum("tSQID = ", tSQID)});
    if (m_metaReader.GetMetaHead().bPep2Pro != bEx)
        _Fail("GetByID", "Record kind does not match the index!",
              {std::string("family = ") + szFamily, ErrNum("bPep2Pro = ", m_metaReader.GetMetaHead().bPep2Pro)});
    uint32_t tRecord = 0;
    const uint32_t tDatNum = _Locate(tSQID, tRecord);
    const size_t tSize = bEx ? _GetstPep2ProSize() : _GetstPepSize();
    const uint64_t tOffset = bEx ? _GetPep2ProPosByID(tRecord) : _GetPepPosByID(tRecord);
    if (bNeighbours) {
        // One read of the record and those beside it in its file: a peptide is
        // returned only from a record whose mass lies between theirs.
        const uint32_t tBefore = tRecord > 0 ? 1 : 0;
        const uint32_t tAfter = tRecord + 1 < m_metaReader.GetMetaItems()[tDatNum].tUniquePepSQNum ? 1 : 0;
        const uint32_t tSpan = (tBefore + 1 + tAfter) * static_cast<uint32_t>(tSize);
        if (const unsigned char *pSpan = _PeekDat(tDatNum, tOffset - tBefore * tSize, tSpan)) {
            // A mapped file: checked in place, and nothing kept for a walk (a read costs no more).
            m_tSpanSQID = UINT32_MAX;
            _CheckNeighbours(pSpan, tBefore, tAfter, tSQID);
            std::memcpy(p, pSpan + tBefore * tSize, tSize);
            m_tReadDat = tDatNum;
            return;
        }
        unsigned char ac[3 * PEP_EX_RECORD_SIZE];
        bool bRead = false;
        if (tBefore && m_tSpanSQID != UINT32_MAX && tSQID == m_tSpanSQID + 1) {
            // A walk: this record and the one before came with the previous
            // read; only the next is read, where the last read ended.
            std::memcpy(ac, m_acSpan + m_tSpanBefore * tSize, 2 * tSize);
            bRead = !tAfter || _ReadDat(tDatNum, tOffset + tSize, ac + 2 * tSize, tSize);
        } else {
            bRead = _ReadDat(tDatNum, tOffset - tBefore * tSize, ac, (tBefore + 1 + tAfter) * tSize);
        }
        m_tSpanSQID = UINT32_MAX;
        if (!bRead)
            _Fail("GetByID", "Record lies beyond the end of its file!",
                  {"strFileName = " + _DatPath(tDatNum), ErrNum("tSQID = ", tSQID), ErrNum("tRecord = ", tRecord)});
        _CheckNeighbours(ac, tBefore, tAfter, tSQID);
        std::memcpy(p, ac + tBefore * tSize, tSize);
        std::memcpy(m_acSpan, ac, (tBefore + 1 + tAfter) * tSize);
        m_tSpanSQID = tSQID;
        m_tSpanBefore = tBefore;
    } else if (bEx && tSQID == m_tAheadSQID) {
        std::memcpy(p, m_acAhead, tSize);
    } else if (!_ReadDat(tDatNum, tOffset, p, tSize))
        _Fail("GetByID", "Record lies beyond the end of its file!",
              {"strFileName = " + _DatPath(tDatNum), ErrNum("tSQID = ", tSQID), ErrNum("tRecord = ", tRecord)});
    m_tReadDat = tDatNum;
}

void CPeptideDatReaderBase::_FailRecord(const char *szDetail, const _PEP_INFO_EX &stInfo) const
{
    _Fail("GetByID", szDetail,
          {ErrNum("tPos = ", stInfo.tPos), ErrNum("tProID = ", stInfo.tProID), ErrNum("cLen = ", stInfo.cLen),
           ErrNum("cDatNum = ", stInfo.cDatNum), ErrNum("tDatNum = ", m_tReadDat)});
}

inline size_t CPeptideDatReaderBase::_CheckRecord(const _PEP_INFO_EX &stInfo) const
{
    // GetProIDByPos is asked with this number: another range's would give another peptide's list.
    if (stInfo.cDatNum != m_tReadDat)
        _FailRecord("Record names another dat file!", stInfo);
    if (stInfo.cLen == 0)
        _FailRecord("Peptide of length 0!", stInfo);
    if (stInfo.tProID >= m_tProNum)
        _FailRecord("Protein number out of range!", stInfo);
    // A peptide starting inside its protein but running past its residues is
    // refused by the sequence fetch (gap bytes).
    const size_t tFirst = _ProFirst(stInfo.tProID);
    if (stInfo.tPos < tFirst)
        _FailRecord("Peptide lies before its protein!", stInfo);
    if (stInfo.tPos >= _ProEnd(stInfo.tProID))
        _FailRecord("Peptide lies beyond its protein!", stInfo);
    return tFirst;
}

void CPeptideDatReaderBase::_LoadWeights()
{
    m_vtWeight.clear();
    std::vector<uint32_t> vt;
    if (m_settings.ResidueMassUnits(vt))
        m_vtWeight.swap(vt);
}

void CPeptideDatReaderBase::_LoadMissLimit()
{
    const std::string str = m_settings.Get(CIndexSettings::MISSED_CLEAVAGES);
    char *pEnd = nullptr;
    const unsigned long ul = std::strtoul(str.c_str(), &pEnd, 10);
    // Counts above 127 cannot be stored; anything unreadable leaves the check off.
    m_nMaxMiss = !str.empty() && *pEnd == '\0' && ul <= 127 ? static_cast<int>(ul) : -1;
}

void CPeptideDatReaderBase::_CheckLength(uint32_t tPos, unsigned char cLen, unsigned char cMiss) const
{
    const _META_HEAD &stHead = m_metaReader.GetMetaHead();
    if (cLen < stHead.tMinLength || (stHead.tMaxLength && cLen > stHead.tMaxLength))
        _Fail("GetByID", "Peptide length lies outside the index's length window!",
              {ErrNum("tPos = ", tPos), ErrNum("cLen = ", cLen), ErrNum("tMinLength = ", stHead.tMinLength),
               ErrNum("tMaxLength = ", stHead.tMaxLength)});
    if (m_nMaxMiss >= 0 && cMiss > m_nMaxMiss)
        _Fail("GetByID", "Missed cleavages exceed the index's limit!",
              {ErrNum("tPos = ", tPos), ErrNum("cMiss = ", cMiss), ErrNum("missed_cleavages = ", m_nMaxMiss)});
}

void CPeptideDatReaderBase::_CheckWeight(std::string_view svResidues, uint32_t tPos, uint32_t tMass) const
{
    if (m_vtWeight.empty())
        return;
    // Integer units: the adds do not wait on each other's rounding. The table's
    // masses are recorded to 1e-5 Da and the stored mass is rounded to it: half
    // a unit per residue and one for the mass, no more.
    const uint32_t *pWeight = m_vtWeight.data();
    uint64_t tSum = 0;
    for (char c : svResidues)
        tSum += pWeight[static_cast<unsigned char>(c)];
    const uint64_t tDiff = tSum > tMass ? tSum - tMass : tMass - tSum;
    if (2 * tDiff > svResidues.size() + 1)
        _FailWeight(svResidues, tPos, tMass, tSum);
}

void CPeptideDatReaderBase::_FailWeight(std::string_view svResidues, uint32_t tPos, uint32_t tMass,
                                        uint64_t tSum) const
{
    _Fail("GetByID", "Peptide residues do not weigh its stored mass!",
          {ErrNum("tPos = ", tPos), "strResidues = " + std::string(svResidues), ErrNum("tMass = ", tMass),
           "tResidueMass = " + std::to_string(tSum)});
}

void CPeptideDatReaderBase::_LoadProteinBounds()
{
    const ProteinIndex::CRandomReader &store = *m_pRandomSQReader;
    m_tProNum = store.GetProteinNum();
    m_tSQEnd = store.GetSQBufferSize();
    m_pProPos = store.GetProteinPosList();
}

bool CPeptideDatReaderBase::GetByID(_PEP_INFO &stPep, uint32_t tSQID)
{
    if (tSQID >= _PepNum()) {
        _Diagnose("GetByID_PEP_INFO:", tSQID);
        return false;
    }
    unsigned char ac[PEP_RECORD_SIZE];
    _ReadRecord("PEP_INFO", false, tSQID, ac);
    DecodePepInfo(ac, stPep);
    return true;
}

bool CPeptideDatReaderBase::GetByID(_PEP_INFO_EX &stPep, uint32_t tSQID)
{
    if (tSQID >= _PepNum()) {
        _Diagnose("GetByID_PEP_INFO_EX:", tSQID);
        return false;
    }
    unsigned char ac[PEP_EX_RECORD_SIZE];
    _ReadRecord("PEP_INFO_EX", true, tSQID, ac);
    DecodePepInfoEx(ac, stPep);
    return true;
}

double CPeptideDatReaderBase::_Mass(uint32_t tMass) const
{
    return static_cast<double>(tMass) / static_cast<double>(m_metaReader.GetMetaHead().tMultiplier);
}

bool CPeptideDatReaderBase::GetByID(_PEP_SQ &stPep, uint32_t tSQID)
{
    if (tSQID >= _PepNum()) {
        if (!m_bQuietPepSQ)
            _Diagnose("GetByID_PEP_SQ:", tSQID);
        return false;
    }
    auto fnContext = [&](CErrInfo &err) { err.Append(ErrNum("tSQID = ", tSQID)); };
    return GuardErr(m_szClass, "GetByID", "PEP_SQ", "Caught an unkown exception(PEP_SQ)!", fnContext, [&] {
        unsigned char ac[PEP_RECORD_SIZE];
        _ReadRecord("PEP_INFO", false, tSQID, ac, true);
        _PEP_INFO stInfo;
        DecodePepInfo(ac, stInfo);
        // The fetch refuses residues that cross a protein's end; an empty peptide it would return.
        if (stInfo.cLen == 0)
            _Fail("GetByID", "Peptide of length 0!", {ErrNum("tPos = ", stInfo.tPos)});
        _CheckLength(stInfo.tPos, stInfo.cLen, stInfo.cMiss & 0x7F);
        if (m_bSQEX)
            m_pRandomSQReader->ReadPepSQEX(stPep.strSQ, stInfo.tPos, stInfo.cLen);
        else
            m_pRandomSQReader->ReadPepSQ(stPep.strSQ, stInfo.tPos, stInfo.cLen);
        _CheckWeight(_Residues(stPep.strSQ, stInfo.cLen), stInfo.tPos, stInfo.tMass);
        stPep.dfMass = _Mass(stInfo.tMass);
        stPep.cMiss = stInfo.cMiss & 0x7F;
        return true;
    });
}

bool CPeptideDatReaderBase::GetByID(_PEP_SQ_EX &stPep, uint32_t tSQID)
{
    if (tSQID >= _PepNum()) {
        _Diagnose("GetByID_PEP_SQ_EX:", tSQID);
        return false;
    }
    auto fnContext = [&](CErrInfo &err) { err.Append(ErrNum("tSQID = ", tSQID)); };
    return GuardErr(m_szClass, "GetByID", "PEP_SQ_EX", "Caught an unkown exception(PEP_SQ_EX)!", fnContext, [&] {
        m_tLastSQID = UINT32_MAX;
        unsigned char ac[PEP_EX_RECORD_SIZE];
        _ReadRecord("PEP_INFO_EX", true, tSQID, ac, true);
        _PEP_INFO_EX stInfo;
        DecodePepInfoEx(ac, stInfo);
        const size_t tSQPos = _CheckRecord(stInfo);
        _CheckLength(stInfo.tPos, stInfo.cLen, stInfo.cMiss); // the mark is cleared here
        if (m_bSQEX)
            m_pRandomSQReader->ReadProteinPepSQEX(stPep.strSQ, stInfo.tProID, stInfo.tPos - tSQPos, stInfo.cLen);
        else
            m_pRandomSQReader->ReadPepSQ(stPep.strSQ, stInfo.tPos, stInfo.cLen);
        _CheckWeight(_Residues(stPep.strSQ, stInfo.cLen), stInfo.tPos, stInfo.tMass);
        stPep.dfMass = _Mass(stInfo.tMass);
        stPep.tInvertedFilesPos = stInfo.tInvertedFilesPos;
        stPep.cMiss = stInfo.cMiss;
        stPep.cDatNum = stInfo.cDatNum;
        m_stLastPep = stInfo;
        m_tLastSQID = tSQID;
        return true;
    });
}

bool CPeptideDatReaderBase::GetNext(_PEP_SQ &stPep)
{
    if (m_tSQID >= _PepNum()) {
        _Diagnose("GetNext:", m_tSQID);
        return false;
    }
    auto fnContext = [&](CErrInfo &err) { err.Append(ErrNum("m_tSQID = ", m_tSQID)); };
    GuardErr(m_szClass, "GetNext", "", UNKNOWN, fnContext, [&] { GetByID(stPep, m_tSQID); });
    ++m_tSQID;
    return true;
}

bool CPeptideDatReaderBase::GetNext(_PEP_SQ_EX &stPep)
{
    if (m_tSQID >= _PepNum()) {
        _Diagnose("GetNext_PEP_SQ_EX:", m_tSQID);
        return false;
    }
    auto fnContext = [&](CErrInfo &err) { err.Append(ErrNum("m_tSQID = ", m_tSQID)); };
    GuardErr(m_szClass, "GetNext", "PEP_SQ_EX", "Caught an unkown exception(PEP_SQ_EX)!", fnContext,
             [&] { GetByID(stPep, m_tSQID); });
    ++m_tSQID;
    return true;
}

void CPeptideDatReaderBase::_ReadMassesFromFiles(uint32_t tFirst, uint32_t tCount, std::vector<uint32_t> &vtMass)
{
    vtMass.clear();
    while (tCount > 0) {
        uint32_t tRecord = 0;
        const uint32_t tDatNum = _Locate(tFirst, tRecord);
        const uint32_t tInDat = std::min(tCount, m_metaReader.GetMetaItems()[tDatNum].tUniquePepSQNum - tRecord);
        m_vcBucket.resize(size_t(tInDat) * _RecordSize());
        if (!_ReadDat(tDatNum, uint64_t(_RecordSize()) * tRecord, m_vcBucket.data(), m_vcBucket.size()))
            _Fail("GetIDByMass", "Record lies beyond the end of its file!",
                  {"strFileName = " + _DatPath(tDatNum), ErrNum("tSQID = ", tFirst)});
        for (uint32_t i = 0; i < tInDat; ++i)
            vtMass.push_back(GetU32LE(&m_vcBucket[size_t(i) * _RecordSize()])); // tMass leads the record
        tFirst += tInDat;
        tCount -= tInDat;
    }
}

uint32_t CPeptideDatReaderBase::_SampleMass(size_t s)
{
    if (!m_vcSampleKnown[s]) {
        _ReadMassesFromFiles(static_cast<uint32_t>(s * m_tSampleStep), 1, m_vtOne);
        m_pMassSample[s] = m_vtOne[0];
    }
    return m_pMassSample[s];
}

uint32_t CPeptideDatReaderBase::_MassBound(const char *szMethod, uint64_t tTarget, bool bUpper)
{
    const uint32_t tNum = _PepNum();
    auto fnAfter = [&](uint32_t tMass) { return bUpper ? tMass > tTarget : tMass >= tTarget; };
    // Bucket b holds identifiers [b * step, (b + 1) * step); its first mass is
    // sample b. Every probe must lie between the two that bracket it: the
    // probes of all lookups are one bisection tree's paths, so the samples
    // read so far ascend and a bisection over them is right.
    size_t lo = 0, hi = m_tSamples;
    uint32_t tBelow = 0, tAbove = UINT32_MAX;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const uint32_t tMass = _SampleMass(mid);
        if (tMass < tBelow || tMass > tAbove)
            _FailMassOrder(szMethod, static_cast<uint32_t>(mid * m_tSampleStep));
        m_vcSampleKnown[mid] = std::max(m_vcSampleKnown[mid], SAMPLE_KNOWN);
        if (fnAfter(tMass)) {
            hi = mid;
            tAbove = tMass;
        } else {
            lo = mid + 1;
            tBelow = tMass;
        }
    }
    if (lo == 0)
        return 0;
    const size_t b = lo - 1; // the bound lies after sample b, within bucket b or right at its end
    const uint32_t tFirst = static_cast<uint32_t>(b * m_tSampleStep);
    const uint32_t tCount = std::min<uint32_t>(m_tSampleStep, tNum - tFirst);
    if (m_tBucketFirst != tFirst) { // the upper bound mostly falls in the lower bound's bucket
        m_tBucketFirst = UINT32_MAX;
        if (m_pKeptMass && m_vcSampleKnown[b] == BUCKET_KEPT) {
            m_vtBucket.assign(&m_pKeptMass[tFirst], &m_pKeptMass[tFirst] + tCount);
        } else {
            _ReadMassesFromFiles(tFirst, tCount, m_vtBucket);
            // The bucket ascends up to the next sample (bisected above when there is one).
            const uint32_t tNext = lo < m_tSamples ? _SampleMass(lo) : UINT32_MAX;
            for (uint32_t i = 0; i < tCount; ++i)
                if ((i > 0 && m_vtBucket[i] < m_vtBucket[i - 1]) || m_vtBucket[i] > tNext)
                    _FailMassOrder(szMethod, tFirst + i);
            if (m_pKeptMass) {
                std::copy(m_vtBucket.begin(), m_vtBucket.end(), &m_pKeptMass[tFirst]);
                m_vcSampleKnown[b] = BUCKET_KEPT;
            }
        }
        m_tBucketFirst = tFirst;
    }
    return tFirst + static_cast<uint32_t>(std::partition_point(m_vtBucket.begin(), m_vtBucket.end(),
                                                               [&](uint32_t tMass) { return !fnAfter(tMass); }) -
                                          m_vtBucket.begin());
}

void CPeptideDatReaderBase::_FailMassOrder(const char *szMethod, uint32_t tSQID) const
{
    uint32_t tRecord = 0;
    const uint32_t tDatNum = _Locate(tSQID, tRecord);
    _Fail(szMethod, "Records out of mass order!",
          {"strFileName = " + _DatPath(tDatNum), ErrNum("tSQID = ", tSQID), ErrNum("tRecord = ", tRecord)});
}

void CPeptideDatReaderBase::_PrepareMassSample()
{
    if (m_pMassSample)
        return;
    // Sized only: a sample is read when a bisection first reaches it, so a
    // lookup reads about log2(N / step) masses and one bucket, not the files.
    const uint32_t tNum = _PepNum();
    m_tSampleStep = std::max<uint32_t>(SAMPLE_STEP, tNum / MAX_SAMPLES + 1);
    const size_t tSamples = (size_t(tNum) + m_tSampleStep - 1) / m_tSampleStep;
    m_vcSampleKnown.assign(tSamples, 0);
    m_pMassSample.reset(new uint32_t[tSamples]); // read only where m_vcSampleKnown says so
    m_tSamples = tSamples;
    // Left uninitialised: only the buckets read are touched (4 bytes a peptide at most).
    if (m_bKeepBuckets)
        m_pKeptMass.reset(new uint32_t[tNum]);
}

void CPeptideDatReaderBase::_CheckNeighbours(const unsigned char *pSpan, uint32_t tBefore, uint32_t tAfter,
                                             uint32_t tSQID) const
{
    const size_t tRec = _RecordSize();
    const uint32_t tMass = GetU32LE(pSpan + tBefore * tRec); // tMass leads the record
    if ((tBefore && GetU32LE(pSpan) > tMass) || (tAfter && GetU32LE(pSpan + (tBefore + 1) * tRec) < tMass))
        _FailMassOrder("GetByID", tSQID);
}

uint32_t CPeptideDatReaderBase::GetIDByMass(uint32_t tMass)
{
    const uint32_t tNum = _PepNum();
    if (tNum == 0)
        return 0;
    // 64-bit so masses from 42950 Da on stay above every stored mass instead of wrapping.
    const uint64_t tTarget = uint64_t(tMass) * MASS_MULTIPLIER;
    if (!m_bOpen)
        _Fail("GetIDByMass", "Reader is not open!", {});
    if (!m_metaReader.GetMetaHead().bPep2Pro)
        _Fail("GetIDByMass", "Record kind does not match the index!", {"bPep2Pro = 0"});
    _PrepareMassSample();
    // Identifiers [tLower, tUpper) hold the target mass. The binary search
    // below is replayed on identifiers alone: mass(mid) < target exactly when
    // mid < tLower, equal when mid < tUpper. It returns what probing the
    // records would, without reading them.
    m_tBucketFirst = UINT32_MAX;
    const uint32_t tLower = _MassBound("GetIDByMass", tTarget, false);
    const uint32_t tUpper = tLower < tNum ? _MassBound("GetIDByMass", tTarget, true) : tNum;
    auto fnCompare = [&](int64_t id) { return id < tLower ? -1 : (id < tUpper ? 0 : 1); };
    if (fnCompare(0) > 0)
        return 0;
    if (fnCompare(tNum - 1) < 0)
        return tNum - 1;
    int64_t lo = 0;
    int64_t hi = tNum - 1;
    int64_t mid = (lo + hi) / 2;
    for (;;) {
        const int nCmp = fnCompare(mid);
        if (nCmp == 0)
            return static_cast<uint32_t>(mid);
        if (nCmp < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
        if (lo > hi) // mass(0) <= target keeps hi at or above 0
            return static_cast<uint32_t>(hi);
        mid = (lo + hi) / 2;
    }
}

void CPeptideDatReaderBase::GetIDRangeByMass(uint64_t tLow, uint64_t tHigh, uint32_t &tFirst, uint32_t &tEnd)
{
    tFirst = tEnd = 0;
    if (!m_bOpen)
        _Fail("GetIDRangeByMass", "Reader is not open!", {});
    if (!m_metaReader.GetMetaHead().bPep2Pro)
        _Fail("GetIDRangeByMass", "Record kind does not match the index!", {"bPep2Pro = 0"});
    if (_PepNum() == 0 || tLow > tHigh)
        return;
    _PrepareMassSample();
    m_tBucketFirst = UINT32_MAX;
    tFirst = _MassBound("GetIDRangeByMass", tLow, false);
    tEnd = std::max(tFirst, _MassBound("GetIDRangeByMass", tHigh, true));
}

void CPeptideDatReaderBase::_CheckListHolds(const std::vector<uint32_t> &vtList) const
{
    auto fnFile = [&] { return "strFileName = " + _Pep2ProPath(m_stLastPep.cDatNum); };
    const char *pSQ = m_pRandomSQReader->GetSQBuffer();
    const std::string_view svPep(pSQ + m_stLastPep.tPos, m_stLastPep.cLen);
    bool bOwn = false;
    for (uint32_t tProID : vtList) {
        if (tProID == m_stLastPep.tProID) { // the record's own position was checked when it was read
            bOwn = true;
            continue;
        }
        const size_t tFirst = _ProFirst(tProID); // the list's numbers are checked
        if (!Holds(pSQ + tFirst, _ProEnd(tProID) - tFirst, svPep.data(), svPep.size()))
            _Fail("GetProIDByPos", "Protein list names a protein without the peptide!",
                  {fnFile(), ErrNum("tProID = ", tProID), "strSQ = " + std::string(svPep)});
    }
    if (!bOwn)
        _Fail("GetProIDByPos", "Protein list lacks the peptide's own protein!",
              {fnFile(), ErrNum("tProID = ", m_stLastPep.tProID)});
}

void CPeptideDatReaderBase::_CheckListPlace(uint64_t tPos, uint64_t tEnd)
{
    // Lists lie in record order without gaps: an offset moved onto another
    // list, or into one, ends anywhere but at the next record's list.
    uint32_t tRecord = 0;
    const uint32_t tDatNum = _Locate(m_tLastSQID, tRecord);
    uint64_t tWant = _Pep2ProSize();
    const char *szNext = "tFileSize = ";
    if (tRecord + 1 < m_metaReader.GetMetaItems()[tDatNum].tUniquePepSQNum) {
        m_tAheadSQID = UINT32_MAX;
        if (!_ReadDat(tDatNum, _GetPep2ProPosByID(tRecord + 1), m_acAhead, PEP_EX_RECORD_SIZE))
            _Fail("GetProIDByPos", "Record lies beyond the end of its file!",
                  {"strFileName = " + _DatPath(tDatNum), ErrNum("tSQID = ", m_tLastSQID + 1)});
        m_tAheadSQID = m_tLastSQID + 1;
        tWant = GetU32LE(m_acAhead + 12); // the next record's tInvertedFilesPos
        szNext = "tNextList = ";
    }
    if ((tRecord == 0 && tPos != 0) || tEnd != tWant)
        _Fail("GetProIDByPos", "Protein list is not its record's!",
              {"strFileName = " + _Pep2ProPath(tDatNum), "tPos = " + std::to_string(tPos), "tListEnd = " + std::to_string(tEnd),
               szNext + std::to_string(tWant)});
}

bool CPeptideDatReaderBase::GetProIDByPos(unsigned char cDatNum, uint32_t tPos, std::vector<uint32_t> &vtProID)
{
    auto fnContext = [&](CErrInfo &err) {
        err.Append(ErrNum("cDatNum = ", cDatNum));
        err.Append(ErrNum("tPos = ", tPos));
    };
    return GuardErr(m_szClass, "GetProIDByPos", "", "Caught an unkown exception(PEP_INFO_EX)!", fnContext, [&] {
        const _META_HEAD &stHead = m_metaReader.GetMetaHead();
        if (!m_bOpen)
            _Fail("GetProIDByPos", "Reader is not open!", {});
        if (!stHead.bPep2Pro)
            _Fail("GetProIDByPos", "Record kind does not match the index!", {"bPep2Pro = 0"});
        if (cDatNum >= stHead.tIdxNum)
            _Fail("GetProIDByPos", "cDatNum out of range!", {ErrNum("tIdxNum = ", stHead.tIdxNum)});
        OpenPep2Pro(cDatNum);
        auto fnFile = [&] { return "strFileName = " + _Pep2ProPath(cDatNum); };
        auto fnShort = [&](uint32_t tProNum) {
            _Fail("GetProIDByPos", "Protein list runs past the end of its file!", {fnFile(), ErrNum("tProNum = ", tProNum)});
        };
        unsigned char ac[4 * LIST_SLICE];
        if (!_ReadPep2Pro(tPos, ac, 4))
            fnShort(0);
        const uint32_t tProNum = GetU32LE(ac);
        if (tProNum == 0)
            _Fail("GetProIDByPos", "Empty protein list!", {fnFile()});
        const size_t tProteins = m_tProNum;
        // Kept between calls: most lists then need no allocation. Only appended
        // to the caller's vector once the whole list is read and checked.
        std::vector<uint32_t> &vtList = m_vtList;
        vtList.clear();
        if (vtList.capacity() > LIST_SLICE) // a long list, or a damaged count, is not kept
            std::vector<uint32_t>().swap(vtList);
        uint64_t tOffset = uint64_t(tPos) + 4;
        for (uint32_t tDone = 0; tDone < tProNum;) {
            const uint32_t tSlice = std::min(LIST_SLICE, tProNum - tDone);
            if (!_ReadPep2Pro(tOffset, ac, 4 * size_t(tSlice)))
                fnShort(tProNum);
            for (uint32_t i = 0; i < tSlice; ++i) {
                const uint32_t tProID = GetU32LE(ac + 4 * i);
                if (tProID >= tProteins)
                    _Fail("GetProIDByPos", "Protein list names a protein beyond the database!",
                          {fnFile(), ErrNum("tProID = ", tProID), ErrNum("tProteinNum = ", static_cast<long long>(tProteins))});
                // Strictly ascending: a repeat or a step back is no list the builders write.
                if (!vtList.empty() && tProID <= vtList.back())
                    _Fail("GetProIDByPos", "Protein list does not ascend!",
                          {fnFile(), ErrNum("tProID = ", tProID), ErrNum("tPrevious = ", vtList.back())});
                vtList.push_back(tProID);
            }
            tDone += tSlice;
            tOffset += 4 * uint64_t(tSlice);
        }
        // Only for the peptide read last is it known which proteins must hold it.
        if (m_tLastSQID != UINT32_MAX && m_stLastPep.cDatNum == cDatNum && m_stLastPep.tInvertedFilesPos == tPos) {
            _CheckListPlace(tPos, tOffset);
            _CheckListHolds(vtList);
        }
        vtProID.insert(vtProID.end(), vtList.begin(), vtList.end());
        return true;
    });
}

} // namespace PeptideIndex
