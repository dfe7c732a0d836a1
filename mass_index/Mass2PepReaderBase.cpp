#include "Mass2PepReaderBase.h"

#include "ErrInfo.h"
#include "Mass2PepFiles.h"

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;

void CMass2PepReaderBase::_Fail(const char *szMethod, const char *szDetail,
                                const std::vector<std::string> &vstrInfo) const
{
    Mass2PepFail(m_szClass, szMethod, szDetail, vstrInfo);
}

void CMass2PepReaderBase::Open(std::string strWorkPath, std::string strMetaName)
{
    proteomics_sdk::GuardErrQuiet(m_szClass, "Open", "", "Unknown Error!",
                                  [&] { m_metaReader.Load(strWorkPath, strMetaName); });
}

void CMass2PepReaderBase::Close() { m_metaReader.CloseFile(); }

void CMass2PepReaderBase::GetPepIDByMass(double dfMinMass, double dfMaxMass, std::vector<uint32_t> &vtID)
{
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
        const std::string strStem = Mass2PepStem(m_metaReader.GetWorkDir(), m_metaReader.GetMetaHead(), d);
        std::unique_ptr<CMass2PepPair> pPair = _OpenPair(strStem + MASS2PEP_IDX_EXT, strStem + MASS2PEP_DAT_EXT);
        _GetIDs(*pPair, tMin, tMax, vtID);
    }
}

void CMass2PepReaderBase::_GetIDs(CMass2PepPair &pair, uint32_t tMin, uint32_t tMax, std::vector<uint32_t> &vtID)
{
    // Idx masses ascend strictly: bisect to the first mass >= tMin, then walk.
    uint32_t tMass = 0, tStart = 0;
    uint64_t lo = 0, hi = pair.IdxNum();
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        pair.ReadIdx(mid, tMass, tStart);
        if (tMass < tMin)
            lo = mid + 1;
        else
            hi = mid;
    }
    uint64_t tPrev = 0, tPrevStart = 0;
    bool bFirst = true;
    for (uint64_t j = lo; j < pair.IdxNum(); ++j) {
        pair.ReadIdx(j, tMass, tStart);
        if (tMass > tMax)
            break;
        // Each mass owns at least one dat entry, so starts ascend strictly.
        if ((!bFirst && (tMass <= tPrev || tStart <= tPrevStart)) || tStart >= pair.DatNum())
            _Fail("_GetIDs", "Damaged index file!",
                  {"strFileName = " + pair.IdxPath(), "tEntry = " + std::to_string(j)});
        // Identifiers ascend with mass, within a dat file and from one to the next.
        const uint32_t tID = pair.ReadDat(tStart);
        if (!vtID.empty() && tID <= vtID.back())
            _Fail("_GetIDs", "Damaged data file!",
                  {"strFileName = " + pair.DatPath(), "tEntry = " + std::to_string(tStart)});
        vtID.push_back(tID);
        tPrev = tMass;
        tPrevStart = tStart;
        bFirst = false;
    }
}

} // namespace PeptideIndex
