// The main builder's steps for a build split into jobs (a plan, one job per
// mass range, a finish), and the format limits of its counting pass.
#include <peptideindex/builder/Peptide2ProDatCreater.h>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/digest/DigestCore.h>

#include <algorithm>
#include <utility>

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;
using proteomics_sdk::ThrowErr;

namespace PeptideIndex {

extern ProteinIndex::CRandomReader *proLoaderInPep2Pro;

namespace {
const char *const kClass = "CPeptide2ProDatCreater";
const char *const kUnknown = "Caught an unkown exception!";
} // namespace

void CPeptide2ProDatCreater::PlanRanges(int nDatFlow)
{
    _Modes(nDatFlow, "PlanRanges");
    GuardErr(kClass, "PlanRanges", "", kUnknown, [&] {
        m_CMetaCreater.SetMinPepMass(static_cast<uint32_t>(m_pFilter->GetMinPepMass() * m_tMultiplier));
        m_CMetaCreater.SetMaxPepMass(static_cast<uint32_t>(m_pFilter->GetMaxPepMass() * m_tMultiplier));
        m_bReserveBuffers = false; // a plan writes no range
        try {
            _ComputeMassRange(nDatFlow);
        } catch (...) {
            // Put back on failure too, or a WriteRange after a failed plan would run with the flag
            // still off.
            m_bReserveBuffers = true;
            throw;
        }
        m_bReserveBuffers = true;
    });
}

_META_ITEM CPeptide2ProDatCreater::WriteRange(int nDatFlow, const std::vector<double> &vdfRanges, uint32_t tRange)
{
    // Reset on each call, since one object may build several ranges in turn.
    m_bEmptyRange = false;
    m_lWeightless = 0;
    _Modes(nDatFlow, "WriteRange"); // refused before anything is written
    // The filter is the range's while it is built, the whole window again after, so
    // that a job can build several ranges in turn.
    struct CWindowBack {
        CPepFilter *pFilter;
        double lfMin, lfMax;
        // Runs on a throw as well; the bounds it restores were read before the filter was
        // narrowed.
        ~CWindowBack()
        {
            pFilter->SetMinPepMass(lfMin);
            pFilter->SetMaxPepMass(lfMax);
        }
    } windowBack{m_pFilter, m_pFilter->GetMinPepMass(), m_pFilter->GetMaxPepMass()};
    GuardErr(
        kClass, "WriteRange", "", kUnknown, [&](CErrInfo &err) { err.Append(ErrNum("tRange = ", tRange)); },
        [&] {
            // The meta gets the whole window's masses, so this must come before the filter is
            // narrowed below.
            m_CMetaCreater.SetMinPepMass(static_cast<uint32_t>(m_pFilter->GetMinPepMass() * m_tMultiplier));
            m_CMetaCreater.SetMaxPepMass(static_cast<uint32_t>(m_pFilter->GetMaxPepMass() * m_tMultiplier));
            m_CMetaCreater.SetMetaItems({});
            _ComputeMassRange(nDatFlow);
            // The range's records depend on the whole partition (its layout, its number).
            if (m_vdfMassRange != vdfRanges)
                ThrowErr(CErrInfo(kClass, "WriteRange",
                                  "This job's counting pass cuts other mass ranges than the plan: the plan was "
                                  "made with another database or program version; make the plan again!"));
            // Three bounds {600, 1000, 2000} make two ranges: tRange 0 and 1 pass, 2 is refused
            // because 2 + 1 >= 3.
            if (size_t(tRange) + 1 >= m_vdfMassRange.size()) {
                CErrInfo err(kClass, "WriteRange", "No such mass range!");
                err.Append(ErrNum("tRangeNum = ", static_cast<long long>(m_vdfMassRange.size() - 1)));
                ThrowErr(err);
            }
            m_pFilter->SetMinPepMass(m_vdfMassRange[tRange]);
            m_pFilter->SetMaxPepMass(m_vdfMassRange[tRange + 1]);
            m_stMetaItem = _META_ITEM();
            m_stMetaItem.tMinMass = static_cast<uint32_t>(m_pFilter->GetMinPepMass() * m_tMultiplier);
            m_stMetaItem.tMaxMass = static_cast<uint32_t>(m_pFilter->GetMaxPepMass() * m_tMultiplier);
            // Holds the range's number only while WritePepMassDat runs; both ways out set it back
            // to 0 for the next call.
            m_tRangeBase = tRange;
            try {
                WritePepMassDat(nDatFlow, tRange);
            } catch (...) {
                m_tRangeBase = 0;
                throw;
            }
            m_tRangeBase = 0;
        });
    return m_stMetaItem;
}

void CPeptide2ProDatCreater::WriteMetaOfRanges(const std::vector<double> &vdfRanges,
                                               const std::vector<_META_ITEM> &vstItems)
{
    GuardErr(kClass, "WriteMetaOfRanges", "", kUnknown, [&] {
        if (vdfRanges.size() != vstItems.size() + 1 || vstItems.empty() || vstItems.size() > MAX_DAT_NUM)
            ThrowErr(CErrInfo(kClass, "WriteMetaOfRanges", "One meta item per mass range is needed!"));
        // The filter must hold the whole window here, not one range, as the meta's overall masses
        // come from it.
        m_CMetaCreater.SetMinPepMass(static_cast<uint32_t>(m_pFilter->GetMinPepMass() * m_tMultiplier));
        m_CMetaCreater.SetMaxPepMass(static_cast<uint32_t>(m_pFilter->GetMaxPepMass() * m_tMultiplier));
        m_vdfMassRange = vdfRanges;
        m_CMetaCreater.SetMetaItems(vstItems);
        _WriteMeta();
    });
}

// Takes over ready-made counts and marks them as present; _CountsFitWindow is what compares them
// with the filter's window.
void CPeptide2ProDatCreater::SetCounts(CCounts counts)
{
    m_vtPepNum = std::move(counts.vtPepNum);
    m_vtRecordBins = std::move(counts.vtRecordBins);
    m_tRecordOrigin = counts.tRecordOrigin;
    m_bCounted = true;
}

bool CPeptide2ProDatCreater::_CountsFitWindow() const
{
    // The sizes and origin the counting pass gives this filter's window.
    const uint32_t tSpan = static_cast<uint32_t>(m_pFilter->GetMaxPepMass() - m_pFilter->GetMinPepMass());
    const uint32_t tOrigin = RoundPepMass(m_pFilter->GetMinPepMass());
    const uint32_t tTop = RoundPepMass(m_pFilter->GetMaxPepMass());
    // With a shift of 4, masses 600 to 1000 give (400 >> 4) + 2 = 27 bins; a top below the origin
    // gives 0 instead of a wrapped difference.
    const size_t tRecordBins = tTop >= tOrigin ? ((tTop - tOrigin) >> RECORD_BIN_SHIFT) + 2 : 0;
    // The origin is compared too, because windows of equal width at different masses can give
    // equal sizes.
    return m_vtPepNum.size() == static_cast<size_t>((tSpan * m_tMultiplier) >> m_tBinShift) + 1 &&
           m_vtRecordBins.size() == tRecordBins && m_tRecordOrigin == tOrigin;
}

std::vector<uint64_t> CPeptide2ProDatCreater::GetRangePeptides() const
{
    if (m_vdfMassRange.size() < 2)
        return {};
    std::vector<uint64_t> vlPeptides(m_vdfMassRange.size() - 1, 0);
    const double lfMin = m_vdfMassRange.front();
    for (size_t i = 0; i < m_vtPepNum.size(); ++i) {
        // A bin's start, as the partition computes its bounds.
        const double lfStart = lfMin + static_cast<double>(uint64_t(i) << m_tBinShift) / m_tMultiplier;
        // Finds the first bound above the bin's start. With bounds {600, 1000, 2000}, a start of
        // 1000 gives 2, so the bin counts whole for range 1.
        const size_t tAfter = std::upper_bound(m_vdfMassRange.begin(), m_vdfMassRange.end(), lfStart) -
                              m_vdfMassRange.begin();
        // A start at or past the last bound (2000 gives 3, so 2) is clamped to the last range, and
        // no bin's count is lost.
        const size_t tRange = std::min(tAfter ? tAfter - 1 : 0, vlPeptides.size() - 1);
        vlPeptides[tRange] += m_vtPepNum[i];
    }
    return vlPeptides;
}

// Needs m_vdfMassRange and m_vtPepNum filled first, since the largest range is worked out from
// them.
void CPeptide2ProDatCreater::_CheckFormatLimits(uint64_t lPeptides)
{
    CFormatFigures st;
    st.lResidueSpace = proLoaderInPep2Pro ? proLoaderInPep2Pro->GetSQBufferSize() : 0;
    st.lPeptides = lPeptides;
    for (uint64_t l : GetRangePeptides())
        st.lLargestRange = std::max(st.lLargestRange, l);
    st.lRanges = m_vdfMassRange.size() > 1 ? m_vdfMassRange.size() - 1 : 0;
    // Stored before the loop, so the figures stay in m_vLimits even when a crossed limit throws;
    // the first one crossed is reported.
    m_vLimits = CheckFormatLimits(st, m_stMaxima);
    for (const CFormatLimit &stLimit : m_vLimits)
        if (stLimit.Crossed())
            proteomics_sdk::ThrowErrAs<proteomics_sdk::CFormatLimitError>(
                CErrInfo(kClass, "_CheckFormatLimits", DescribeCrossedLimit(stLimit)));
}

} // namespace PeptideIndex
