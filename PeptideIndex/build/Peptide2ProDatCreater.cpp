// Set-up, loading, step reporting and mass partition of the main builder.
#include "Peptide2ProDatCreater.h"
#include "ProteinWorkers.h"

#include "CleaveWayDigest.h"
#include "DigestCore.h"
#include "ErrInfo.h"
#include "FileHandle.h"
#include "MassPartition.h"
#include "PepCalcFunc.h"
#include "ProteinLoader.h"
#include "RangePipeline.h"
#include "SortPep.h"
#include "WorkDir.h"

#include <cstdio>
#include <iostream>
#include <sys/stat.h>

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;
using proteomics_sdk::ThrowErr;

namespace PeptideIndex {

// Null until the first Load. It belongs to the class rather than to one builder, so a second
// builder's Load replaces the reader that the first one uses as well.
ProteinIndex::CRandomReader *proLoaderInPep2Pro = nullptr;

namespace {
const char *const kClass = "CPeptide2ProDatCreater";
const char *const kUnknown = "Caught an unkown exception!";
} // namespace

CPeptide2ProDatCreater::CPeptide2ProDatCreater() = default;
CPeptide2ProDatCreater::~CPeptide2ProDatCreater() = default;

// The file's existence is checked here, so a wrong path is reported at set-up and not in the
// counting pass, where the file is first read. A refused path leaves the earlier one in place.
void CPeptide2ProDatCreater::SetAAListPath(const std::string &strPath)
{
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0)
        ThrowErr(CErrInfo(kClass, "SetAAListPath", "Cannot find aa.ini!"));
    m_strAAListPath = strPath;
}

// Keeps the pointer, not a copy: mass window, length limits and missed cleavages are read through
// it during the build, so the filter must outlive the build.
void CPeptide2ProDatCreater::SetFilter(CPepFilter *pFilter)
{
    if (!pFilter)
        ThrowErr(CErrInfo(kClass, "SetFilter", "Pointers should not be none!"));
    m_pFilter = pFilter;
}

// Checks the range 0 to 2 alone. Whether the way can be built also depends on the data flow, which
// is not known yet; _Modes tests the pair.
void CPeptide2ProDatCreater::SetCleaveWay(uint32_t tCleaveWay)
{
    if (tCleaveWay > 2)
        ThrowErr(CErrInfo(kClass, "SetCleaveWay", "CleaveWay should smaller than 3!"));
    m_tCleaveWay = tCleaveWay;
}

void CPeptide2ProDatCreater::SetPep2ProBatchSize(uint32_t tLists)
{
    if (tLists == 0)
        ThrowErr(CErrInfo(kClass, "SetPep2ProBatchSize", "Batch size should not be zero!"));
    m_tPep2ProSize = tLists;
}

// Joins the stored cleave way with the flow asked for and throws when the pair cannot be built.
// szMethod names the calling method in the error.
CBuildModes CPeptide2ProDatCreater::_Modes(int nDatFlow, const char *szMethod) const
{
    CBuildModes modes;
    modes.eWay = ToCleaveWay(m_tCleaveWay);
    modes.eFlow = ToBuildFlow(nDatFlow);
    if (!IsBuildable(modes)) {
        CErrInfo err(kClass, szMethod, "Non-specific digestion is only built by the tag flow (nDatFlow = 1)!");
        err.Append(ErrNum("nDatFlow = ", nDatFlow));
        err.Append(ErrNum("m_tCleaveWay = ", m_tCleaveWay));
        ThrowErr(err);
    }
    return modes;
}

void CPeptide2ProDatCreater::SetWorkDir(const char *szWorkDir)
{
    // A null directory becomes an empty string first, because constructing a std::string from a
    // null pointer is undefined.
    GuardErr(kClass, "SetWorkDir", "", kUnknown,
             [&] { m_strWorkDir = ProteinIndex::NormaliseWorkDir(szWorkDir ? szWorkDir : ""); });
}

void CPeptide2ProDatCreater::Load(const char *szWorkDir, const char *szDBName, const char *szEnzymeName, bool bMono,
                                  ProteinIndex::ProteinRandomReaderType eType)
{
    _Step("Load", [&] { _Load(szWorkDir, szDBName, szEnzymeName, bMono, eType); });
}

// Order matters: the meta creator loads first, because the reader is then opened under the
// database name held in its head. The mono flag set here also decides the mass kind that
// _MakeDigest counts with.
void CPeptide2ProDatCreater::_Load(const char *szWorkDir, const char *szDBName, const char *szEnzymeName, bool bMono,
                                   ProteinIndex::ProteinRandomReaderType eType)
{
    // Tests each pointer on its own, since this context is also attached to the error that reports
    // a null argument.
    auto fnContext = [&](CErrInfo &err) {
        if (szWorkDir)
            err.Append(std::string("szWorkDir = ") + szWorkDir);
        if (szDBName)
            err.Append(std::string("szDBName = ") + szDBName);
        if (szEnzymeName)
            err.Append(std::string("szEnzymeName = ") + szEnzymeName);
    };
    if (!szWorkDir || !szDBName || !szEnzymeName) {
        CErrInfo err(kClass, "Load", "Pointers should not be none!");
        fnContext(err);
        ThrowErr(err);
    }
    GuardErr(kClass, "Load", "m_CMetaCreater.Load()", "caught an unkown exception", fnContext,
             [&] { m_CMetaCreater.Load(szWorkDir, szDBName, szEnzymeName); });
    m_CMetaCreater.SetMono(bMono);
    SetWorkDir(szWorkDir);
    GuardErr(kClass, "Load", "proLoaderInPep2Pro->Open", kUnknown, fnContext, [&] {
        ReplaceProteinLoader(proLoaderInPep2Pro, m_factory, eType, szWorkDir, m_CMetaCreater.GetMetaHead().cDBName);
    });
}

// Gives the reader shared by the class, so the result is the one from the latest Load of any
// builder of this class, or null before the first.
const ProteinIndex::CRandomReader *CPeptide2ProDatCreater::GetProteinReader() const
{
    return proLoaderInPep2Pro;
}

void CPeptide2ProDatCreater::_AppendStepLog(const std::string &strText)
{
    // Opened and closed per entry so the log survives a crash mid-build.
    if (CFilePtr fp = OpenFilePtr(m_strDebugFile, "a"))
        std::fputs(strText.c_str(), fp.get());
}

// Must be paired with _ShowFEndInfo: it prints at the current level and then raises it, so nested
// steps get longer dashes, "--" at level 0 and "----" at level 1.
void CPeptide2ProDatCreater::_ShowFBeginInfo(const std::string &strName)
{
    GuardErr(kClass, "_ShowFBeginInfo", "", kUnknown, [&] {
        _AppendStepLog("\n[" + strName + "]\n");
        std::string strDash;
        for (uint32_t i = 0; i < m_tShowLevel + 1; ++i)
            strDash += "--";
        std::cout << strDash << "Begin " << strName << " " << strDash << "\n\n";
        ++m_tShowLevel;
    });
}

void CPeptide2ProDatCreater::_ShowFEndInfo(const std::string &strName, clock_t tStart)
{
    GuardErr(kClass, "_ShowFEndInfo", "", kUnknown, [&] {
        // clock() counts processor time of the whole process, so the work of several threads adds
        // up and can exceed the time elapsed. The log gets raw ticks and the console seconds: with
        // 1,000,000 ticks per second, 2,500,000 ticks show as 2.5.
        double lfTicks = static_cast<double>(clock() - tStart);
        char buf[64];
        std::snprintf(buf, sizeof buf, "time = %lf\n", lfTicks);
        _AppendStepLog(std::string(buf) + "\n[\\" + strName + "]\n");
        std::string strDash;
        // The level was raised by _ShowFBeginInfo, so looping up to it without the + 1 gives the
        // same dash width as the matching begin line.
        for (uint32_t i = 0; i < m_tShowLevel; ++i)
            strDash += "--";
        std::cout << "Time spent on " << strName << " is:" << lfTicks / CLOCKS_PER_SEC << " seconds.\n\n"
                  << strDash << "End of " << strName << " " << strDash << "\n\n";
        --m_tShowLevel;
    });
}

// tCurrent counts from 0, and the caller keeps tPercent between calls. The match is by equality,
// so calls must not skip numbers: with 1000 items and tPercent at 5, the line appears at item 50
// and tPercent becomes 6. A skipped item 50 would silence the rest up to the final line.
void CPeptide2ProDatCreater::_PrintProcess(uint32_t tTotal, uint32_t tCurrent, uint32_t &tPercent)
{
    GuardErr(kClass, "_ShowProcess", "", kUnknown, [&] {
        if (tCurrent + 1 == tTotal) {
            std::printf("\r        Processing %% 100 , Current No. = %d \n", static_cast<int>(tCurrent));
        } else if (tCurrent == (tTotal / 100) * tPercent) {
            std::printf("\r        Processing %% %d , Current No. = %d , size = %d ", static_cast<int>(tPercent),
                        static_cast<int>(tCurrent),
                        static_cast<int>(m_vsDatBlock.size() + m_vsDatExTagBlock.size()));
            // Stops at 99, as 100 is left to the last item.
            if (tPercent <= 98)
                ++tPercent;
        }
    });
}

void CPeptide2ProDatCreater::_InitPepNum()
{
    GuardErr(kClass, "_InitPepNum", "", kUnknown, [&] {
        uint32_t tSpan = static_cast<uint32_t>(m_pFilter->GetMaxPepMass() - m_pFilter->GetMinPepMass());
        // One more bin than the shift gives, for the remainder at the top. With a multiplier of
        // 10,000 and a shift of 10, a span of 100 is 1,000,000 units: 976 full bins of 1024 cover
        // 999,424 and bin 976 takes the last 576, so 977 are made.
        uint32_t tBins = (tSpan * m_tMultiplier) >> m_tBinShift;
        // Appends, so the counts must be empty on entry; _CutMassRanges clears outdated ones
        // before it calls this.
        m_vtPepNum.insert(m_vtPepNum.end(), static_cast<size_t>(tBins) + 1, 0u);
    });
}

// Reads the mono flag from the meta head and the limits from the filter, so both Load and
// SetFilter must come first.
CCleaveWayDigest CPeptide2ProDatCreater::_MakeDigest(const CPepCalcFunc &calc) const
{
    return CCleaveWayDigest(ToCleaveWay(m_tCleaveWay), m_enzyme, calc, m_CMetaCreater.GetMetaHead().bMono,
                            m_pFilter->GetMaxMissedClvg(), m_pFilter, m_bSkipWeightless);
}

// Fills two histograms in one pass over the proteins: m_vtPepNum, which the mass partition is cut
// from, and the finer-purpose record-mass bins. The total is added to nPepNum, which the caller
// must start at 0.
void CPeptide2ProDatCreater::_ComputerPepNum(int64_t &nPepNum)
{
    GuardErr(kClass, "_ComputerPepNum", "", kUnknown, [&] {
        size_t tProNum = proLoaderInPep2Pro->GetProteinNum();
        CPepCalcFunc calc;
        if (!m_strAAListPath.empty())
            calc = CPepCalcFunc(m_strAAListPath);
        // Estimates use the index's own mass kind, so each range's count is the
        // count of peptides its generation finds (monoisotopic estimates of an
        // average-mass build can leave a range empty and fail the build).
        // Record-mass bins from the window's least record mass, one bin of slack at the top.
        m_tRecordOrigin = RoundPepMass(m_pFilter->GetMinPepMass());
        const uint32_t tTop = RoundPepMass(m_pFilter->GetMaxPepMass());
        // With an origin of 1000, a top of 5000 and a shift of 10, the top falls in bin 4000 >> 10
        // = 3; the + 2 makes five bins, 0 to 3 and the spare. A top below the origin gives none,
        // which also keeps the unsigned subtraction from wrapping.
        m_vtRecordBins.assign(tTop >= m_tRecordOrigin ? ((tTop - m_tRecordOrigin) >> RECORD_BIN_SHIFT) + 2 : 0, 0u);
        // Each thread counts into its own bins; the sums are the same in any order.
        struct CState {
            CCleaveWayDigest digest;
            std::string strSQ;
            std::vector<uint32_t> vtBins;
            std::vector<uint32_t> vtRecordBins;
        };
        ForEachProtein(
            m_tThreads, static_cast<uint32_t>(tProNum),
            [&] {
                // Sized from the member bins, so both members must have their final size before
                // the threads start; the merge below walks the two side by side.
                return CState{_MakeDigest(calc), std::string(), std::vector<uint32_t>(m_vtPepNum.size(), 0u),
                              std::vector<uint32_t>(m_vtRecordBins.size(), 0u)};
            },
            [&](CState &st, uint32_t i) {
                proLoaderInPep2Pro->ReadProteinSQ(st.strSQ, i);
                // Hands over the address of a vector inside this state, so it is set on the state
                // in use and not in the factory above, whose object may be moved afterwards.
                st.digest.SetRecordMassBins(&st.vtRecordBins, m_tRecordOrigin, RECORD_BIN_SHIFT);
                st.digest.Count(st.strSQ, st.vtBins, m_tBinShift);
            },
            [&](CState &st) {
                // Adds into the members without a lock, so merges must run one at a time.
                for (size_t b = 0; b < m_vtPepNum.size(); ++b)
                    m_vtPepNum[b] += st.vtBins[b];
                for (size_t b = 0; b < m_vtRecordBins.size(); ++b)
                    m_vtRecordBins[b] += st.vtRecordBins[b];
            },
            [&](uint32_t tDone) { _Progress(EBuildPhase::Count, tDone, tProNum); });
        _Progress(EBuildPhase::Count, tProNum, tProNum);
        for (uint32_t t : m_vtPepNum)
            nPepNum += t;
    });
}

void CPeptide2ProDatCreater::_ComputeMassRange(int nDatFlow)
{
    GuardErr(kClass, "_ComputeMassRange", "", kUnknown, [&] {
        _Step("_ComputeMassRange()", [&] { _CutMassRanges(nDatFlow); });
    });
}

// Gets the counts, cuts the window into ranges that fit the memory budget, checks the format
// limits and then reserves the record buffer. The check needs the finished ranges, and it precedes
// the reservation so that a refused build does not claim the memory.
void CPeptide2ProDatCreater::_CutMassRanges(int nDatFlow)
{
    int64_t nPepNum = 0;
    // Counts from an earlier pass are reused when they still suit the window, which saves a second
    // digest of the database; otherwise they are dropped and the pass runs again.
    if (m_bCounted && !_CountsFitWindow()) {
        m_vtPepNum.clear();
        m_bCounted = false;
    }
    if (m_bCounted) {
        for (uint32_t t : m_vtPepNum)
            nPepNum += t;
    } else {
        _InitPepNum();
        _ComputerPepNum(nPepNum);
    }
    m_lEstimatedPep = static_cast<uint64_t>(nPepNum);
    std::cout << " Peptide Num: \t" << nPepNum << std::endl;
    const bool bTag = ToBuildFlow(nDatFlow) == BuildFlow::Tag;
    // The two flows use different record types, so the same budget can hold a different number of
    // peptides in each.
    const uint64_t tSize = bTag ? sizeof(_PEP_INFO_EX_TAG) : sizeof(_PEP_INFO_EX);
    const char *szVector = bTag ? "m_vsDatExTagBlock.reserve: " : "m_vsDatBlock.reserve: ";
    std::cout << "Peptide struct size: " << tSize << std::endl;
    // With 16-byte records and a budget of 1,000,000 bytes, 62,500 peptides just fit and make one
    // range; at 62,501 the reservation is capped at 1,000,000 / 16 = 62,500 records.
    const bool bOneRange = static_cast<uint64_t>(nPepNum) * tSize <= m_tMaxMemorySize;
    const uint64_t tReserve = bOneRange ? static_cast<uint64_t>(nPepNum) : m_tMaxMemorySize / tSize;
    std::cout << (bTag ? "" : (bOneRange ? "(one time)" : "(several times)")) << szVector << tReserve << std::endl;
    CMassPartition rule;
    rule.lfMinMass = m_pFilter->GetMinPepMass();
    rule.lfMaxMass = m_pFilter->GetMaxPepMass();
    rule.tBinShift = m_tBinShift;
    rule.tMultiplier = m_tMultiplier;
    rule.tBudgetBytes = m_tMaxMemorySize;
    rule.tRecordBytes = tSize;
    rule.tSlack = 1;
    rule.eCarry = BinCarry::NextRange; // an empty range would fail the build
    rule.eRounding = BoundRounding::Exact;
    m_vdfMassRange = PartitionMassBins(m_vtPepNum, rule);
    _CheckFormatLimits(static_cast<uint64_t>(nPepNum));
    if (!m_bReserveBuffers)
        return;
    // One buffer for every range, once: room for the largest range's layout too (its edge
    // bins can pass the budget's count), so that no range moves it and faults in a second one.
    if (bTag)
        _ReserveForRanges(m_vsDatExTagBlock, static_cast<size_t>(tReserve));
    else
        _ReserveForRanges(m_vsDatBlock, static_cast<size_t>(tReserve));
}

void CPeptide2ProDatCreater::_ShowMassRangAndPepNum()
{
    GuardErr(kClass, "_ShowMassRangAndPepNum", "", kUnknown, [&] {
        std::string strLog = "\n[MassRangeAndPepNum]\n";
        char buf[128];
        std::snprintf(buf, sizeof buf, "m_vdfMassRange.size() = %u\n", static_cast<unsigned>(m_vdfMassRange.size()));
        strLog += buf;
        // These are bounds, not ranges: bounds 500, 1500 and 6000 log three lines for two ranges.
        for (size_t i = 0; i < m_vdfMassRange.size(); ++i) {
            std::snprintf(buf, sizeof buf, "m_vdfMassRange[%u] = %lf\n", static_cast<unsigned>(i), m_vdfMassRange[i]);
            strLog += buf;
        }
        long long llSum = 0;
        for (uint32_t t : m_vtPepNum)
            llSum += t;
        std::snprintf(buf, sizeof buf, "ReserverNum = %lld\nReserveMemorySize = %lld\nm_tMaxMemorySize = %u\n", llSum,
                      llSum, m_tMaxMemorySize);
        strLog += buf;
        _AppendStepLog(strLog);
    });
}

// Collects what the build was set to, for the description of the index. Needs a loaded reader and
// a filter, as it reads both.
CBuildSettings CPeptide2ProDatCreater::_Settings() const
{
    const _META_HEAD &stHead = m_CMetaCreater.GetMetaHead();
    CBuildSettings settings;
    settings.enzyme = m_enzyme;
    settings.eWay = ToCleaveWay(m_tCleaveWay);
    settings.tMissed = m_pFilter->GetMaxMissedClvg();
    settings.tMinLen = m_pFilter->GetMinPepLength();
    // Non-specific digestion keeps peptides shorter than the filter's maximum.
    settings.tMaxLen = m_pFilter->GetMaxPepLength() - (settings.eWay == CleaveWay::Non ? 1 : 0);
    // The head holds masses as scaled integers; the conversion to double keeps the fraction, so
    // 6,005,000 at a multiplier of 10,000 reads back as 600.5 and not 600.
    settings.lfMinMass = double(stHead.tMinMass) / m_tMultiplier;
    settings.lfMaxMass = double(stHead.tMaxMass) / m_tMultiplier;
    settings.bMono = stHead.bMono;
    settings.bMetRemoval = settings.eWay == CleaveWay::Specific;
    settings.bProteinLists = true;
    settings.bSkipWeightless = m_bSkipWeightless;
    settings.strAAPath = m_strAAListPath;
    settings.strDatabaseFile = DatabaseFileName(*proLoaderInPep2Pro);
    return settings;
}

} // namespace PeptideIndex
