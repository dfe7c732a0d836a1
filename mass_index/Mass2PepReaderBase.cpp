/*
 * Answers a mass window by reading the idx, dat and records files side by side and accepting an
 * entry only when they agree. Open must come before a query: it loads the meta file, derives each
 * dat file's first identifier and checks file sizes. GetPepIDByMass converts the window, _GetRange
 * picks candidate dat files, _OpenIDXFiles opens or reuses a pair for each, and _GetIDs appends
 * the identifiers. The kept pair and its dat file number are shared state that Open and Close
 * reset together.
 */
#include <peptideindex/mass_index/Mass2PepReaderBase.h>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/mass_index/Mass2PepFiles.h>
#include <peptideindex/format/MetaHead.h>

#include <algorithm>
#include <sys/stat.h>

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;

void CMass2PepReaderBase::_Fail(const char *szMethod, const char *szDetail, const std::vector<std::string> &vstrInfo,
                                Mass2PepFailure eKind) const
{
    Mass2PepFail(eKind, m_szClass, szMethod, szDetail, vstrInfo);
}

void CMass2PepReaderBase::Open(std::string strWorkPath, std::string strMetaName)
{
    proteomics_sdk::GuardErrQuiet(m_szClass, "Open", "", "Unknown Error!", [&] {
        // A kept pair is matched by dat file number alone, so one left from an earlier index would
        // be taken for the new index's.
        m_vtFirstID.clear();
        m_pKeptPair.reset();
        m_nKeptDat = -1;
        // Loaded into a local and copied only after CheckForReading returns, so a meta file that
        // fails to load or is rejected never reaches m_metaReader.
        CMetaReader meta;
        meta.Load(strWorkPath, strMetaName);
        meta.CloseFile();
        meta.CheckForReading();
        m_metaReader = meta;
        // Running sum: dat files with 5, 3 and 4 peptides start at identifiers 0, 5 and 8.
        uint32_t tFirst = 0;
        for (const _META_ITEM &item : m_metaReader.GetMetaItems()) {
            m_vtFirstID.push_back(tFirst);
            tFirst += item.tUniquePepSQNum; // the head's count equals the sum, a u32
        }
        _CheckPairSizes();
    });
}

// Compares exact sizes through stat, without opening the files: 3 masses and 10 peptides need 24
// idx bytes and 40 dat bytes. The idx file is tested first, so a wholly absent pair is reported as
// Missing rather than Damaged.
void CMass2PepReaderBase::_CheckPairSizes() const
{
    const std::vector<_META_ITEM> &vItems = m_metaReader.GetMetaItems();
    for (size_t d = 0; d < vItems.size(); ++d) {
        const CMass2PepFileNames names = _FileNames(int(d));
        const struct {
            std::string strPath;
            uint64_t tSize;
            const char *szMissing, *szDamaged;
            Mass2PepFailure eMissing; // without the idx file there is no mass-to-peptide index at all
        } aFiles[] = {{names.strIdx, MASS2PEP_IDX_ENTRY * vItems[d].tUniqueMassNum, "Can't open index file!",
                       "Damaged index file!", Mass2PepFailure::Missing},
                      {names.strDat, MASS2PEP_DAT_ENTRY * vItems[d].tUniquePepSQNum, "Can't open data file!",
                       "Damaged data file!", Mass2PepFailure::Damaged},
                      {names.strRecords, names.tRecordSize * vItems[d].tUniquePepSQNum, "Can't open records file!",
                       "Records file size does not match its meta item!", Mass2PepFailure::Damaged}};
        for (const auto &f : aFiles) {
            struct stat st;
            if (stat(f.strPath.c_str(), &st) != 0)
                _Fail("Open", f.szMissing, {"strFileName = " + f.strPath}, f.eMissing);
            if (uint64_t(st.st_size) != f.tSize)
                _Fail("Open", f.szDamaged,
                      {"strFileName = " + f.strPath, "tFileSize = " + std::to_string(st.st_size),
                       "tMetaItemSize = " + std::to_string(f.tSize)},
                      Mass2PepFailure::Damaged);
        }
    }
}

CMass2PepFileNames CMass2PepReaderBase::_FileNames(int nDat) const
{
    const _META_HEAD &stHead = m_metaReader.GetMetaHead();
    const std::string strStem = Mass2PepStem(m_metaReader.GetWorkDir(), stHead, nDat);
    CMass2PepFileNames names;
    names.strIdx = strStem + MASS2PEP_IDX_EXT;
    names.strDat = strStem + MASS2PEP_DAT_EXT;
    names.strRecords = RangeFileName(IndexStem(m_metaReader.GetWorkDir(), stHead), nDat, RecordsFile(stHead.bPep2Pro));
    // The same flag picks the records file's name and its record size; the two must stay in step
    // or the size check fails.
    names.tRecordSize = stHead.bPep2Pro ? PEP_EX_RECORD_SIZE : PEP_RECORD_SIZE;
    return names;
}

void CMass2PepReaderBase::_CheckPairCounts(const CMass2PepPair &pair, int nDat) const
{
    // The files may have changed since Open.
    const _META_ITEM &item = m_metaReader.GetMetaItems()[size_t(nDat)];
    if (pair.IdxNum() != item.tUniqueMassNum)
        _Fail("_GetIDs", "Damaged index file!", {"strFileName = " + pair.IdxPath()}, Mass2PepFailure::Damaged);
    if (pair.DatNum() != item.tUniquePepSQNum)
        _Fail("_GetIDs", "Damaged data file!", {"strFileName = " + pair.DatPath()}, Mass2PepFailure::Damaged);
    // _GetIDs bounds a start by DatNum alone and then reads the record at that position, so both
    // counts must be equal.
    if (pair.RecordNum() != item.tUniquePepSQNum)
        _Fail("_GetIDs", "Records file size does not match its meta item!", {"strFileName = " + pair.RecordPath()},
              Mass2PepFailure::Damaged);
}

void CMass2PepReaderBase::Close()
{
    m_metaReader.CloseFile();
    m_metaReader = CMetaReader(); // a closed reader answers nothing
    m_vtFirstID.clear();
    m_pKeptPair.reset();
    m_nKeptDat = -1;
}

void CMass2PepReaderBase::GetPepIDByMass(double dfMinMass, double dfMaxMass, std::vector<uint32_t> &vtID)
{
    // Cleared first, so each early return below leaves an empty list.
    vtID.clear();
    uint32_t tMin = 0, tMax = 0;
    if (!Mass2PepWindow(dfMinMass, dfMaxMass, m_metaReader.GetMetaHead().tMultiplier, tMin, tMax))
        return;
    int nMetaMin = -1, nMetaMax = -1;
    _GetRange(nMetaMin, nMetaMax, tMin, tMax);
    if (nMetaMin == -1 || nMetaMax == -1)
        return;
    proteomics_sdk::GuardErrQuiet(m_szClass, "GetPepIDByMass", "", "",
                                  [&] { _OpenIDXFiles(nMetaMin, nMetaMax, tMin, tMax, vtID); });
}

void CMass2PepReaderBase::_GetRange(int &nMetaMin, int &nMetaMax, uint32_t tMin, uint32_t tMax) const
{
    // A stored mass is rounded while the range bounds are truncated, so a
    // mass may lie one unit beyond its range's upper bound: allow for it.
    const std::vector<_META_ITEM> &vItems = m_metaReader.GetMetaItems();
    for (size_t i = 0; i < vItems.size(); ++i) {
        // Widened to 64 bits so that adding 1 to the largest u32 does not wrap to 0. A range of
        // 1000 to 1999 is thus also chosen for the window [2000, 2000].
        const uint64_t tLow = vItems[i].tMinMass, tHigh = uint64_t(vItems[i].tMaxMass) + 1;
        if (tLow <= tMax && tMin <= tHigh) {
            if (nMetaMin == -1)
                nMetaMin = static_cast<int>(i);
            nMetaMax = static_cast<int>(i);
        }
    }
}

void CMass2PepReaderBase::_OpenIDXFiles(int nMetaMin, int nMetaMax, uint32_t tMin, uint32_t tMax,
                                        std::vector<uint32_t> &vtID)
{
    for (int d = nMetaMin; d <= nMetaMax; ++d) {
        std::unique_ptr<CMass2PepPair> pPair;
        if (d == m_nKeptDat)
            pPair = std::move(m_pKeptPair);
        else
            pPair = _OpenPair(_FileNames(d));
        // The pair may have just been moved out of m_pKeptPair, and the old number would lead the
        // next query to a null pointer.
        m_nKeptDat = -1; // a failure below keeps nothing
        _CheckPairCounts(*pPair, d);
        _GetIDs(*pPair, d, tMin, tMax, vtID);
        // Otherwise the pair is released at the end of this pass. A window over several dat files
        // keeps just the last one.
        if (_KeepsPair()) {
            m_pKeptPair = std::move(pPair);
            m_nKeptDat = d;
        }
    }
}

bool CMass2PepReaderBase::_AgreesWithRecords(CMass2PepPair &pair, uint64_t j, uint32_t tMass, uint32_t tStart,
                                             uint32_t tBefore, bool bFirst) const
{
    // The caller has already checked that tStart is below DatNum. For entries (100, 0) and (200,
    // 3), checking the second requires record 3 to hold 200 and record 2 to hold 100; with sorted
    // records, that leaves no room for a skipped mass.
    if (pair.ReadRecordMass(tStart) != tMass)
        return false;
    // The record before: the previous entry's mass, or for the first entry read
    // one below both its mass and the window.
    if (tStart > 0) {
        const uint32_t tPrevRecord = pair.ReadRecordMass(tStart - 1);
        if (bFirst ? tPrevRecord >= tBefore : tPrevRecord != tBefore)
            return false;
    }
    // No later entry can vouch for the last one, so the final record must share its mass;
    // otherwise masses are missing at the end of the idx file.
    return j + 1 < pair.IdxNum() || pair.ReadRecordMass(pair.DatNum() - 1) == tMass;
}

void CMass2PepReaderBase::_GetIDs(CMass2PepPair &pair, int nDat, uint32_t tMin, uint32_t tMax,
                                  std::vector<uint32_t> &vtID)
{
    const _META_ITEM &item = m_metaReader.GetMetaItems()[size_t(nDat)];
    // A stored mass is rounded, the range's bounds truncated: one unit of slack above.
    const uint64_t tLowest = item.tMinMass, tHighest = uint64_t(item.tMaxMass) + 1;
    const uint32_t tFirstID = m_vtFirstID[size_t(nDat)];
    // Idx masses ascend strictly: bisect to the first mass >= tMin, then walk.
    uint32_t tMass = 0, tStart = 0;
    // For masses 100, 200, 300 and the window [150, 250], the bisection ends at lo = 1. The walk
    // then checks entry 0, returns the identifier for entry 1, and checks entry 2 before stopping.
    // If all masses lie below tMin, lo equals IdxNum and only the last entry is checked.
    uint64_t lo = 0, hi = pair.IdxNum();
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        pair.ReadIdx(mid, tMass, tStart);
        if (tMass < tMin)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Every entry read from here is checked against its neighbour, the one
    // before the window's first included: a misplaced bisection shows.
    uint64_t tPrev = 0, tPrevStart = 0;
    bool bFirst = true;
    for (uint64_t j = lo > 0 ? lo - 1 : 0; j < pair.IdxNum(); ++j) {
        pair.ReadIdx(j, tMass, tStart);
        // Each mass owns at least one dat entry, so starts ascend strictly from 0.
        if ((bFirst ? (j == 0 && tStart != 0) : (tMass <= tPrev || tStart <= tPrevStart)) ||
            tStart >= pair.DatNum() || tMass < tLowest || tMass > tHighest ||
            !_AgreesWithRecords(pair, j, tMass, tStart, bFirst ? std::min(tMass, tMin) : tPrev, bFirst))
            _Fail("_GetIDs", "Damaged index file!",
                  {"strFileName = " + pair.IdxPath(), "tEntry = " + std::to_string(j)}, Mass2PepFailure::Damaged);
        tPrev = tMass;
        tPrevStart = tStart;
        bFirst = false;
        // Stops only after the checks above, since the first entry past the window proves that no
        // mass was left out before it.
        if (tMass > tMax)
            break;
        // The entry before the window is read for its checks and as the next one's neighbour, not
        // for an answer.
        if (tMass < tMin)
            continue;
        // The records of a dat file are sorted by mass: its entry e names its (e + 1)-th identifier.
        const uint32_t tID = pair.ReadDat(tStart);
        // With a first identifier of 5, start 2 must hold 7. The comparison with vtID.back() keeps
        // the list strictly ascending across dat files too.
        if (tID != tFirstID + tStart || (!vtID.empty() && tID <= vtID.back()))
            _Fail("_GetIDs", "Damaged data file!",
                  {"strFileName = " + pair.DatPath(), "tEntry = " + std::to_string(tStart)}, Mass2PepFailure::Damaged);
        vtID.push_back(tID);
    }
}

} // namespace PeptideIndex
