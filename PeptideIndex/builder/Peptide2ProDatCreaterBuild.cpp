// Generation, duplicate removal, sorting and writing of the main builder.
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/format/IndexSource.h>
#include <peptideindex/builder/FreshPages.h>
#include <peptideindex/builder/ProteinWorkers.h>
#include <peptideindex/builder/RangePipeline.h>
#include <peptideindex/builder/RecordLayout.h>

#include <peptideindex/builder/CleaveWayDigest.h>
#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/format/FileHandle.h>
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/chemistry/PepCalcFunc.h>
#include <peptideindex/builder/ProteinLoader.h>
#include <peptideindex/builder/SortPep.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <cstdio>
#include <iostream>

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;
using proteomics_sdk::ThrowErr;

namespace PeptideIndex {

namespace {
// Records ahead of the collapse whose letters are fetched early.
constexpr size_t READ_AHEAD = 16;
// Whether a same-peptide test can ask for a record's letters ahead (SameFn::ReadAhead).
template <class SameFn, class Rec, class = void> struct HasReadAhead : std::false_type {
};
// Picked only when SameFn has a ReadAhead that accepts a Rec. CSameSQ has one; CMarkedSQ and the
// tag test of _DeleteRePeptidesFlow2 do not, so for them the early fetch is compiled out of the
// loop.
template <class SameFn, class Rec>
struct HasReadAhead<SameFn, Rec, std::void_t<decltype(SameFn::ReadAhead(std::declval<const Rec &>()))>>
    : std::true_type {
};
} // namespace

namespace {
const char *const kClass = "CPeptide2ProDatCreater";
const char *const kUnknown = "Caught an unkown exception!";

} // namespace

template <class Rec>
CRangePipeline<Rec> *CPeptide2ProDatCreater::_Pipeline()
{
    // Null when no range is open. Callers must test for that, as _FinishDat and _SortPeptides do
    // by falling back to the pipeline's static functions.
    return m_pRange ? m_pRange->Get<Rec>() : nullptr;
}

template <class Rec>
void CPeptide2ProDatCreater::_FinishDat(RecordVector<Rec> &vRec, CIndexFile &file)
{
    if (CRangePipeline<Rec> *pPipeline = _Pipeline<Rec>())
        pPipeline->Finish(file);
    else // a step called outside a range
        CRangePipeline<Rec>::WriteMarked(vRec, file, _RangeFields());
}

void CPeptide2ProDatCreater::_EmptyContent()
{
    // The record vectors are emptied (or refilled) by generation.
    m_vtListPos.clear();
    // Bin starts are positions in one particular filling of a record vector, so they must not
    // outlive it.
    m_vtBinStarts.clear();
}

unsigned CPeptide2ProDatCreater::_CoreThreads() const
{
    // hardware_concurrency may return 0 when the count is unknown, which is taken as one core.
    // With m_tThreads = 16 the result is 8 on 8 cores and 1 when the count is unknown.
    const unsigned tCores = std::thread::hardware_concurrency();
    return std::min(m_tThreads, tCores ? tCores : 1u);
}

// Plans each mass range in turn without placing a record and keeps the largest capacity. With
// fewer than two boundaries there is no range, and the result is 0.
size_t CPeptide2ProDatCreater::_LargestRangeRoom() const
{
    size_t tRoom = 0;
    for (size_t i = 0; i + 1 < m_vdfMassRange.size(); ++i) {
        CRecordLayout layout;
        // The bounds are scaled by m_tMultiplier and cut to whole numbers, the same arithmetic
        // that gives m_stMetaItem its bounds in WritePepMassDatsFlow0. The two must stay alike, or
        // the room planned here would be for slightly different ranges.
        layout.Plan(m_vtRecordBins, m_tRecordOrigin, RECORD_BIN_SHIFT,
                    static_cast<uint32_t>(m_vdfMassRange[i] * m_tMultiplier),
                    static_cast<uint32_t>(m_vdfMassRange[i + 1] * m_tMultiplier));
        tRoom = std::max(tRoom, layout.Capacity());
    }
    return tRoom;
}

// Returns the masses at which a range is split so that a pass's records keep to m_tPassBytes. An
// empty result means one pass over the whole range, and n cuts mean n + 1 passes. It reads the
// bounds in m_stMetaItem, so these must be set first.
std::vector<uint32_t> CPeptide2ProDatCreater::_PassCuts(int nDatFlow) const
{
    // Dumps show a range's records whole, and the one-by-one flow writes its list text per call.
    if (!m_tPassBytes || m_tOutTxt != 0 || m_vtRecordBins.empty() || ToBuildFlow(nDatFlow) == BuildFlow::OneByOne)
        return {};
    // The budget is in bytes but the cuts are made by record count, so the record type of the flow
    // matters. With 32-byte records, 64 MB allows 2,097,152 records a pass; a budget smaller than
    // one record still allows one.
    const size_t tRecord = ToBuildFlow(nDatFlow) == BuildFlow::Tag ? sizeof(CTagRecord) : sizeof(_PEP_INFO_EX);
    return CRecordLayout::PassCuts(m_vtRecordBins, m_tRecordOrigin, RECORD_BIN_SHIFT, m_stMetaItem.tMinMass,
                                   m_stMetaItem.tMaxMass, std::max<size_t>(1, m_tPassBytes / tRecord));
}

std::string CPeptide2ProDatCreater::_IndexStem() const
{
    return IndexStem(m_strWorkDir, m_CMetaCreater.GetMetaHead());
}

void CPeptide2ProDatCreater::WritePepMassIndexs(int nDatsFlow, int nDatFlow)
{
    // Both are results of a single build: the flag is raised by _DeleteRePeptides just before it
    // throws for an empty range, and the count is added to as each generating thread ends.
    m_bEmptyRange = false;
    m_lWeightless = 0;
    _Modes(nDatFlow, "WritePepMassIndexs"); // refused before anything is written
    GuardErr(
        kClass, "WritePepMassIndexs", "", kUnknown, [&](CErrInfo &err) { err.Append(ErrNum("nDatsFlow = ", nDatsFlow)); },
        [&] {
            _Step("WritePepMassIndexs_Flow" + std::to_string(nDatsFlow), [&] {
                for (int i = 0; i < 3; ++i)
                    _AppendStepLog("\n-----------------------------------\n");
                // The ranges go first because _WriteMeta sums the meta items that they append.
                WritePepMassDatsFlow0(nDatFlow);
                _WriteMeta();
            });
        });
}

void CPeptide2ProDatCreater::WritePepMassDatsFlow0(int nDatFlow)
{
    GuardErr(
        kClass, "WritePepMassDatsFlow0", "", kUnknown, [&](CErrInfo &err) { err.Append(ErrNum("nDatFlow = ", nDatFlow)); },
        [&] {
            _Step("WritePepMassDatsFlow0()", [&] {
                // The bounds of the whole index must be read from the filter here, since the loop
                // below overwrites them with those of each range.
                m_CMetaCreater.SetMinPepMass(static_cast<uint32_t>(m_pFilter->GetMinPepMass() * m_tMultiplier));
                m_CMetaCreater.SetMaxPepMass(static_cast<uint32_t>(m_pFilter->GetMaxPepMass() * m_tMultiplier));
                _ComputeMassRange(nDatFlow);
                _ShowMassRangAndPepNum();
                // Neighbouring boundaries enclose a range, so there is one range fewer than
                // boundaries: 400, 1000 and 6000 give the two ranges 400 to 1000 and 1000 to 6000.
                size_t tRanges = m_vdfMassRange.size() - 1;
                if (tRanges > MAX_DAT_NUM) {
                    CErrInfo err(kClass, "WritePepMassDatsFlow0",
                                 "Too many mass ranges for one index; raise the memory budget!");
                    err.Append(ErrNum("tRangeNum = ", static_cast<long long>(tRanges)));
                    err.Append(ErrNum("m_tMaxMemorySize = ", m_tMaxMemorySize));
                    ThrowErr(err);
                }
                // Done after the range count is accepted and before the first range file is
                // opened, so that a build that stops halfway does not leave an earlier meta file
                // beside newly written range files.
                RemoveMetaFiles(_IndexStem());
                for (size_t i = 0; i < tRanges; ++i) {
                    // Generation works through the filter, so narrowing it is what confines the
                    // build to this range. The integer bounds below are taken from it: with a
                    // multiplier of 1000, a mass of 500.25 becomes 500250.
                    m_pFilter->SetMinPepMass(m_vdfMassRange[i]);
                    m_pFilter->SetMaxPepMass(m_vdfMassRange[i + 1]);
                    // A fresh item for each range matters because tUniquePepSQNum is only ever
                    // incremented later, over all passes of the range.
                    m_stMetaItem = _META_ITEM();
                    m_stMetaItem.tMinMass = static_cast<uint32_t>(m_pFilter->GetMinPepMass() * m_tMultiplier);
                    m_stMetaItem.tMaxMass = static_cast<uint32_t>(m_pFilter->GetMaxPepMass() * m_tMultiplier);
                    WritePepMassDat(nDatFlow, static_cast<uint32_t>(i));
                    // Appended only once the range is written, because the peptide counts are
                    // filled in during WritePepMassDat.
                    m_CMetaCreater.AppendMetaItem(m_stMetaItem);
                }
            });
        });
}

void CPeptide2ProDatCreater::WritePepMassDat(int nDatFlow, uint32_t tDatNum)
{
    GuardErr(
        kClass, "WritePepMassDat", "", kUnknown,
        [&](CErrInfo &err) {
            err.Append(ErrNum("tDatNum = ", tDatNum));
            err.Append(ErrNum("nDatFlow = ", nDatFlow));
        },
        [&] {
            _Step("WritePepMassDat" + std::to_string(tDatNum), [&] {
                _EmptyContent();
                const std::string strStem = _IndexStem();
                CIndexFile fileDat;
                // Both files are opened once per range, outside the pass loop, so that every pass
                // continues them. This one is closed at the end of this method, while m_fpPep2Pro
                // is closed by the duplicate removal of the last pass.
                fileDat.Open(RangeFileName(strStem, tDatNum, ERangeFile::PepEx), "wb");
                m_fpPep2Pro.Open(RangeFileName(strStem, tDatNum, ERangeFile::Pep2Pro), "wb");
                // Passes in mass order: each pass's records are all lighter than the
                // next's, so its sorted, collapsed records continue the range file.
                struct CPassReset {
                    CPeptide2ProDatCreater &self;
                    // Being a destructor, this also runs when a pass throws. It restores a window
                    // that takes in every mass and counts as both first and last pass, so a step
                    // called on its own afterwards behaves as a complete range.
                    ~CPassReset()
                    {
                        self.m_tPassLo = 0;
                        self.m_tPassHi = UINT32_MAX;
                        self.m_bFirstPass = self.m_bLastPass = true;
                    }
                } passReset{*this};
                const std::vector<uint32_t> vtCuts = _PassCuts(nDatFlow);
                // Runs one pass on whichever record vector the flow uses. The order is fixed:
                // duplicate removal compares neighbours and so needs sorted records, and the final
                // writing needs the marks and list offsets that the removal sets. _ShowPeptide is
                // called exactly three times, which its dump sequence counts on.
                auto fnRange = [&](auto &vRec) {
                    using Rec = typename std::decay_t<decltype(vRec)>::value_type;
                    // The range's pipeline ends with the range, whatever happens: its
                    // threads stop before the file closes and the next range begins.
                    CRangeScope range(m_pRange, std::make_unique<CRangeRun>(vRec, _RangeFields()));
                    _GenerateRePeptides(nDatFlow);
                    _ShowPeptide();
                    _SortPeptides(nDatFlow);
                    _ShowPeptide();
                    // Without dumps the range file is written while the lists are built: on
                    // its own thread with threads, else a step behind the duplicate removal.
                    if (ToBuildFlow(nDatFlow) != BuildFlow::OneByOne && m_tOutTxt == 0 && !vRec.empty())
                        _Pipeline<Rec>()->WriteBeside(fileDat, m_tThreads > 1);
                    switch (ToBuildFlow(nDatFlow)) {
                    case BuildFlow::Sequence:
                        _DeleteRePeptidesFlow1();
                        _ShowPeptide();
                        _AppendDatBlocks(fileDat);
                        break;
                    case BuildFlow::Tag:
                        _DeleteRePeptidesFlow2();
                        _ShowPeptide();
                        _AppendDatTagBlocks(fileDat);
                        break;
                    case BuildFlow::OneByOne:
                        _DeleteRePeptidesFlow0();
                        _ShowPeptide();
                        _AppendDatBlocks(fileDat);
                        break;
                    }
                };
                // Runs one pass more than there are cuts. Both ends of a pass are inclusive, hence
                // the minus one: cuts 1000 and 2000 give 0 to 999, 1000 to 1999, and 2000 to
                // UINT32_MAX. No mass falls into two passes, so a peptide's duplicates stay
                // together.
                for (size_t j = 0; j <= vtCuts.size(); ++j) {
                    m_tPassLo = j ? vtCuts[j - 1] : 0;
                    m_tPassHi = j < vtCuts.size() ? vtCuts[j] - 1 : UINT32_MAX;
                    m_bFirstPass = j == 0;
                    m_bLastPass = j == vtCuts.size();
                    if (ToBuildFlow(nDatFlow) == BuildFlow::Tag)
                        fnRange(m_vsDatExTagBlock);
                    else
                        fnRange(m_vsDatBlock);
                }
                fileDat.Close();
            });
        });
}

void CPeptide2ProDatCreater::_GenerateRePeptides(int nDatFlow)
{
    GuardErr(
        kClass, "_GenerateRePeptides", "", kUnknown, [&](CErrInfo &err) { err.Append(ErrNum("nDatFlow = ", nDatFlow)); },
        [&] {
            const CBuildModes modes = _Modes(nDatFlow, "_GenerateRePeptides");
            _Step("_GenerateRePeptides()", [&] {
                uint32_t tProNum = static_cast<uint32_t>(proLoaderInPep2Pro->GetProteinNum());
                CPepCalcFunc calc;
                if (!m_strAAListPath.empty())
                    calc = CPepCalcFunc(m_strAAListPath);
                const uint32_t tDatNum = _RangeNumber();
                // A factory rather than one digest, because each worker state in _GenerateInto
                // builds its own.
                auto fnMakeDigest = [&] { return _MakeDigest(calc); };
                if (modes.eFlow == BuildFlow::Tag) {
                    _GenerateInto(m_vsDatExTagBlock, tProNum, tDatNum, fnMakeDigest);
                    // For tag records the list offsets are kept beside the records instead of
                    // inside them: m_vtListPos[i] belongs to record i. The two must have the same
                    // length before _DeleteRePeptides stores offsets.
                    _ReserveForRanges(m_vtListPos, m_vsDatExTagBlock.size());
                    // Only the representatives' offsets are written and read, but the dumps show all.
                    if (m_tOutTxt != 0)
                        m_vtListPos.assign(m_vsDatExTagBlock.size(), 0u);
                    else
                        m_vtListPos.resize(m_vsDatExTagBlock.size());
                } else
                    _GenerateInto(m_vsDatBlock, tProNum, tDatNum, fnMakeDigest);
                // The count covers the whole range, so only the first pass resets it and later
                // passes add their records.
                if (m_bFirstPass)
                    m_stMetaItem.tPepSQNum = 0;
                // A flow fills just one of the two vectors, so the one that is not empty gives the
                // count; if both are empty, 0 is added.
                m_stMetaItem.tPepSQNum += static_cast<uint32_t>(m_vsDatBlock.empty() ? m_vsDatExTagBlock.size()
                                                                                     : m_vsDatBlock.size());
                if (m_tThreads <= 1)
                    std::cout << "\n\nm_vsDatBlock.size()" << m_vsDatBlock.size() << "\nm_vsDatExTagBlock.size()"
                              << m_vsDatExTagBlock.size() << "\n\n";
            });
        });
}

// Generates the range's records into vShared. Without dumps the records go
// straight into their mass bins (CRecordLayout) through small local buffers;
// with dumps they stay in generation order, as the unsorted dump shows them.
// Any order sorts to the same index: the sort's order is strict.
template <class Rec, class MakeDigest>
void CPeptide2ProDatCreater::_GenerateInto(RecordVector<Rec> &vShared, uint32_t tProNum, uint32_t tDatNum,
                                           MakeDigest fnMakeDigest)
{
    // Records a local buffer holds before it is handed on: 256 KB of 32-byte records
    // (a core's cache), less with more than 32 threads, so that all of them stay within 8 MB.
    using Digested = typename DigestedRecord<Rec>::type;
    // For 32-byte records the 8 MB hold 262,144 records. One thread would get them all and is
    // clamped to 8192, 64 threads get 4096 each, and from 256 threads on the floor of 1024
    // applies.
    const size_t LOCAL =
        std::clamp<size_t>((size_t(8) << 20) / sizeof(Digested) / std::max(1u, m_tThreads), 1024, 8192);
    m_vtBinStarts.clear();
    CRecordLayout layout;
    // Binning needs the record counts per bin and gives up generation order, so it is used only
    // when the counts exist and no dump is wanted.
    const bool bLayout = m_tOutTxt == 0 && !m_vtRecordBins.empty();
    std::vector<Digested> vSpill;
    auto fnAppend = [&](const std::vector<Digested> &v) {
        for (const Digested &r : v)
            vShared.push_back(Rec(r));
    };
    if (bLayout) {
        // The plan covers only the overlap of the mass range and the pass. For a range from 5000
        // to 9000 and a pass from 0 to 6999, bins are laid out for 5000 to 6999.
        layout.Plan(m_vtRecordBins, m_tRecordOrigin, RECORD_BIN_SHIFT, std::max(m_stMetaItem.tMinMass, m_tPassLo),
                    std::min(m_stMetaItem.tMaxMass, m_tPassHi));
        layout.Keep(m_tPassLo, m_tPassHi);
        // The full capacity must be reserved before data() is taken: the pages are touched through
        // that pointer, and the resize below then stays within the capacity and does not move the
        // vector.
        _ReserveForRanges(vShared, layout.Capacity());
        PrefaultOnThreads(vShared.data(), layout.Capacity() * sizeof(Rec), _CoreThreads());
        // Left as it is (the previous range's records or fresh pages): Close keeps
        // only the records Place wrote.
        vShared.resize(layout.Capacity());
    } else {
        vShared.clear();
    }
    // Moves a worker's records to the shared vector and empties the buffer for reuse. It changes
    // vShared, layout and vSpill, which all workers share, so it may only be called with mtxHandOn
    // held.
    auto fnHandOn = [&](std::vector<Digested> &vLocal) {
        if (bLayout)
            layout.Place(vShared.data(), vLocal.data(), vLocal.size(), vSpill);
        else
            fnAppend(vLocal);
        vLocal.clear();
    };
    // One worker's own state. Digesting and buffering need no lock because nothing here is shared;
    // the lock is taken only to hand records on.
    struct CState {
        CCleaveWayDigest digest;
        std::string strSQ;
        std::vector<Digested> vLocal;
    };
    std::mutex mtxHandOn;
    uint32_t tPercent = 0;
    ForEachProtein(
        m_tThreads, tProNum, [&] { return CState{fnMakeDigest(), std::string(), std::vector<Digested>()}; },
        [&](CState &st, uint32_t i) {
            proLoaderInPep2Pro->ReadProteinSQ(st.strSQ, i);
            st.digest.SetKeptMasses(m_tPassLo, m_tPassHi); // only this pass's records are weighed
            // Remembers where this protein's records begin, so that the key step below does not
            // repeat the work for records already in the buffer.
            const size_t tFrom = st.vLocal.size();
            st.digest.Generate(st.strSQ, st.vLocal, static_cast<uint32_t>(proLoaderInPep2Pro->GetProteinSQPos(i)), i,
                               tDatNum);
            // Binned records are sorted by their letter keys (SortPepMarked); the letters are in the cache now.
            if constexpr (std::is_same_v<Rec, _PEP_INFO_EX>)
                if (bLayout)
                    for (size_t k = tFrom; k < st.vLocal.size(); ++k)
                        SortPepMarked::KeyLetters(st.vLocal[k]);
            // Tested once per protein, not per record, so a buffer can exceed LOCAL by the records
            // of one protein.
            if (st.vLocal.size() >= LOCAL) { // small local buffers keep the budget
                std::lock_guard<std::mutex> lock(mtxHandOn);
                fnHandOn(st.vLocal);
            }
        },
        [&](CState &st) {
            std::lock_guard<std::mutex> lock(mtxHandOn);
            // Hands on what is left below the LOCAL threshold; without it the last records of each
            // worker would be lost.
            fnHandOn(st.vLocal);
            // Added under the same lock, since several workers can finish together.
            m_lWeightless += st.digest.GetWeightlessPeptides();
        },
        [&](uint32_t tDone) {
            _Progress(EBuildPhase::Generate, tDone, tProNum);
            // The percentage lines read the records held, which other threads change.
            if (m_tThreads <= 1)
                _ShowProcess(tProNum, tDone, tPercent);
        });
    _Progress(EBuildPhase::Generate, tProNum, tProNum);
    if (bLayout) {
        // The vector was sized for the planned capacity, so it is cut back to the number of
        // records that Close reports. Close also fills in the bin starts that _SortPeptides uses.
        vShared.resize(layout.Close(vShared.data(), m_vtBinStarts));
        if (!vSpill.empty()) { // a count did not hold: the records are sorted as one
            fnAppend(vSpill);
            // Spilled records stand behind the last bin whatever their mass, so the bin boundaries
            // no longer describe the vector and have to go.
            m_vtBinStarts.clear();
        }
    }
}

void CPeptide2ProDatCreater::_SortPeptides(int nDatFlow)
{
    GuardErr(
        kClass, "_SortPeptides", "", kUnknown, [&](CErrInfo &err) { err.Append(ErrNum("nDatFlow = ", nDatFlow)); },
        [&] {
            _Step("_SortPeptides(),nDatFlow = " + std::to_string(nDatFlow), [&] {
                // One of the two vectors is empty in any flow, so the sum is the size of the one
                // in use.
                const size_t tRecords = m_vsDatBlock.size() + m_vsDatExTagBlock.size();
                // An empty pass reports 0 of 1 and then 1 of 1, so that the total handed to the
                // progress display is never zero.
                _Progress(EBuildPhase::Sort, 0, tRecords ? tRecords : 1);
                // Each sorting thread has a 2-MB scratch buffer: at most 8 of them (16 MB), and no
                // more than the cores, where more threads gain nothing.
                const unsigned tSortThreads = std::min(_CoreThreads(), 8u);
                // Bins are sorted just ahead of duplicate removal, except for the one-by-one flow.
                const bool bAhead = ToBuildFlow(nDatFlow) != BuildFlow::OneByOne;
                auto fnSort = [&](auto &vRec) {
                    using Rec = typename std::decay_t<decltype(vRec)>::value_type;
                    if (CRangePipeline<Rec> *pPipeline = _Pipeline<Rec>())
                        pPipeline->Sort(m_vtBinStarts, bAhead, tSortThreads);
                    else // a step called outside a range
                        CRangePipeline<Rec>::SortNow(vRec, m_vtBinStarts, tSortThreads);
                };
                if (ToBuildFlow(nDatFlow) == BuildFlow::Tag)
                    fnSort(m_vsDatExTagBlock);
                else
                    fnSort(m_vsDatBlock);
                _Progress(EBuildPhase::Sort, tRecords ? tRecords : 1, tRecords ? tRecords : 1);
            });
        });
}

// Passes on the list in m_stPep2Pro, either into the batch or straight to the file. Only the
// direct way resets m_stPep2Pro, through _AppendPep2ProBlock; after the batched way the caller has
// to start the next list itself.
void CPeptide2ProDatCreater::_HandOnPep2Pro(bool bBatched, std::FILE *fpText)
{
    if (bBatched) {
        AppendPep2Pro(m_vcPep2ProBatch, m_stPep2Pro);
        // The batch is flushed by number of lists or by bytes, whichever limit comes first, so a
        // few very long lists cannot make it grow on. The test for equality works because
        // _AppendVPep2ProBlock sets the counter back to 0.
        if (++m_tPep2ProBatchNum == m_tPep2ProSize || m_vcPep2ProBatch.size() >= PEP2PRO_FLUSH_BYTES)
            _AppendVPep2ProBlock(m_fpPep2Pro);
        return;
    }
    // The text line holds the protein count and then the numbers, each followed by a tab: proteins
    // 5 and 9 give 2, 5, 9.
    if (fpText) {
        std::fprintf(fpText, "%u\t", m_stPep2Pro.tProNum);
        for (uint32_t t : m_stPep2Pro.vtProID)
            std::fprintf(fpText, "%u\t", t);
        std::fprintf(fpText, "\n");
    }
    _AppendPep2ProBlock(m_fpPep2Pro);
}

// One pass over a sorted working vector: marks the first record of each group
// of identical peptides, gives it the offset of its protein list and hands the
// list on; fnSame tells whether a record belongs to the representative's group.
// The step begins before anything can fail, so the log shows where a build stopped.
template <class Rec, class SameFn>
void CPeptide2ProDatCreater::_DeleteRePeptides(RecordVector<Rec> &vRec, const char *szStep, const char *szEmpty,
                                               bool bBatched, bool bAnnounce, SameFn fnSame)
{
    _Step(std::string(szStep) + "()", [&] {
        // The offset runs on through the later passes, because their lists are appended to the
        // same file.
        if (m_bFirstPass) // the range's first list, also when this pass is empty
            m_tPep2ProOffset = 0;
        if (vRec.empty()) {
            // An empty pass is an error only when the whole range turns out empty, which is known
            // at the last pass. Until then it returns quietly. An empty last pass still has to
            // close the list file, because it never reaches the close at the end of this method.
            if (!m_bLastPass || m_stMetaItem.tUniquePepSQNum > 0) { // a pass of a range that has peptides
                if (m_bLastPass)
                    m_fpPep2Pro.Close();
                return;
            }
            // Set before the throw, so the cause can still be told after the exception has passed
            // through the outer guards.
            m_bEmptyRange = true;
            proteomics_sdk::ThrowErrAs<proteomics_sdk::CEmptyRangeError>(CErrInfo(kClass, szStep, szEmpty));
        }
        if (bAnnounce)
            std::cout << "before while" << std::endl;
        GuardErr(kClass, szStep, "", kUnknown, [&] {
            CFilePtr fpText;
            if (bBatched) {
                // Room for a flush's bytes and the list that passes them, kept across ranges.
                m_vcPep2ProBatch.clear();
                // The smaller of the two sizes is taken so that a small pass does not reserve a
                // whole flush: 1000 records, with m_tPep2ProSize no smaller than that, reserve
                // 8000 bytes.
                m_vcPep2ProBatch.reserve(
                    std::min(PEP2PRO_FLUSH_BYTES + 65536, 8 * std::min<size_t>(vRec.size(), m_tPep2ProSize)));
                m_tPep2ProBatchNum = 0;
            } else {
                fpText = OpenFilePtr("Pep2Pro.txt", "w");
            }
            const uint32_t tTotal = static_cast<uint32_t>(vRec.size());
            uint32_t tPercent = 0;
            size_t tRep = 0;
            // Closes the current group: stores where its list begins, moves the offset past the
            // list and hands the list on. It runs once per distinct peptide, so the count it
            // raises is the number of groups.
            auto fnEndGroup = [&] {
                // Only the start of a list has to fit in the 32-bit field. A list that starts
                // below the limit may run past it, and it is the next group that is then refused.
                if (m_tPep2ProOffset > UINT32_MAX)
                    ThrowErr(CErrInfo(kClass, szStep, "Protein lists pass 4 GB!"));
                if constexpr (std::is_same_v<Rec, CTagRecord>)
                    m_vtListPos[tRep] = static_cast<uint32_t>(m_tPep2ProOffset);
                else
                    vRec[tRep].tInvertedFilesPos = static_cast<uint32_t>(m_tPep2ProOffset);
                // Must come before the list is handed on: the unbatched way resets tProNum to 1,
                // and the offset would then advance by the wrong size. If the first list names
                // three proteins, the second starts at Pep2ProSize(3).
                m_tPep2ProOffset += Pep2ProSize(m_stPep2Pro.tProNum);
                _HandOnPep2Pro(bBatched, fpText.get());
                ++m_stMetaItem.tUniquePepSQNum;
            };
            CRangePipeline<Rec> *pPipeline = _Pipeline<Rec>();
            size_t tSorted = 0; // records before it are in order
            for (size_t k = 0; k < vRec.size(); ++k) {
                // The pipeline may sort bins only as they are needed, so the loop asks for more
                // each time it reaches the end of the sorted part. Without a pipeline the whole
                // vector has been sorted already.
                if (k == tSorted)
                    tSorted = pPipeline ? pPipeline->SortedUpTo(k) : vRec.size();
                // Letters read from the store are mostly cache misses: ask for them ahead.
                if constexpr (HasReadAhead<SameFn, Rec>::value)
                    if (k + READ_AHEAD < tSorted)
                        fnSame.ReadAhead(vRec[k + READ_AHEAD]);
                _Progress(EBuildPhase::Write, k, vRec.size());
                _ShowProcess(tTotal, static_cast<uint32_t>(k), tPercent);
                Rec &rec = vRec[k];
                // The comparison is with the group's first record, not with the previous one. The
                // first record of the vector has nothing to be compared with and always opens a
                // group.
                if (k > 0 && fnSame(vRec[tRep], rec)) {
                    // Drops a protein that contains the peptide more than once: records from
                    // proteins 3, 3, 7 give the list 3, 7 with tProNum = 2. Only neighbours are
                    // compared, so this relies on the sort placing a protein's records side by
                    // side within a group.
                    if (rec.tProID != vRec[k - 1].tProID) {
                        m_stPep2Pro.vtProID.push_back(rec.tProID);
                        ++m_stPep2Pro.tProNum;
                    }
                    continue;
                }
                if (k > 0)
                    fnEndGroup();
                tRep = k;
                // Reported only after fnEndGroup has stored the previous group's offset. From here
                // on the records before k are no longer changed, whereas record k still gets its
                // mark and, later, its offset.
                if (pPipeline)
                    pPipeline->Passed(k);
                // The mark shares cMiss with the value already there, so it is added with OR. The
                // dump of unique peptides selects records by this bit.
                rec.cMiss |= PEP_UNIQUE_MARK;
                m_stPep2Pro.tProNum = 1;
                m_stPep2Pro.vtProID.clear();
                m_stPep2Pro.vtProID.push_back(rec.tProID);
            }
            // The last group has no following record to close it. The vector is known not to be
            // empty here, so there is always one open group.
            fnEndGroup();
            _Progress(EBuildPhase::Write, vRec.size(), vRec.size(), m_stMetaItem.tUniquePepSQNum);
            if (bBatched)
                _AppendVPep2ProBlock(m_fpPep2Pro);
            fpText.reset();
            // Earlier passes leave the file open for the lists of the next pass.
            if (m_bLastPass)
                m_fpPep2Pro.Close();
        });
    });
}

namespace {
// A type, not a function pointer, so the per-record test is inlined.
struct CSameSQ {
    // Static and with this signature so that HasReadAhead finds it, which switches on the early
    // fetch in _DeleteRePeptides.
    static void ReadAhead(const _PEP_INFO_EX &x) { SortPep::ReadAhead(x); }
    bool operator()(const _PEP_INFO_EX &x, const _PEP_INFO_EX &y) const
    {
        // The mass is compared first because it lies in the record itself; the letters, which cost
        // a look into the protein store, are compared only when the masses agree.
        return x.tMass == y.tMass && ComparePepSQ(proLoaderInPep2Pro, x.tPos, x.cLen, y.tPos, y.cLen) == 0;
    }
};
// The same test from the marks the sort left (SortPepMarked), cleared as they are read:
// a record repeats its group's peptide when it repeats the record before it.
struct CMarkedSQ {
    // Reading a mark removes it, so each record may be tested only once and in order. The first
    // argument is not needed. Clearing frees the field, which the sort borrowed, for its real use
    // as list offset.
    bool operator()(const _PEP_INFO_EX &, _PEP_INFO_EX &y) const
    {
        const bool bRepeat = y.tInvertedFilesPos == SortPepMarked::REPEAT;
        y.tInvertedFilesPos = 0;
        return bRepeat;
    }
};
} // namespace

// The unbatched flow: each list is written to the index file as soon as its group ends and is also
// printed to Pep2Pro.txt.
void CPeptide2ProDatCreater::_DeleteRePeptidesFlow0()
{
    _DeleteRePeptidesEx("_DeleteRePeptidesFlow0", false);
}

void CPeptide2ProDatCreater::_DeleteRePeptidesFlow1()
{
    _DeleteRePeptidesEx("_DeleteRePeptidesFlow1", true);
}

void CPeptide2ProDatCreater::_DeleteRePeptidesEx(const char *szStep, bool bBatched)
{
    // Marks can be trusted only if this range's sort left them. Otherwise tInvertedFilesPos says
    // nothing about repeats, and the letters have to be compared.
    const CRangePipeline<_PEP_INFO_EX> *pPipeline = _Pipeline<_PEP_INFO_EX>();
    if (pPipeline && pPipeline->MarksRepeats())
        _DeleteRePeptides(m_vsDatBlock, szStep, "Empty m_vsDatBlock", bBatched, false, CMarkedSQ());
    else
        _DeleteRePeptides(m_vsDatBlock, szStep, "Empty m_vsDatBlock", bBatched, false, CSameSQ());
}

void CPeptide2ProDatCreater::_DeleteRePeptidesFlow2()
{
    // Tag records count as the same peptide when the masses are equal and lfTag matches exactly,
    // with no tolerance. The letters are not read, so nothing needs fetching ahead.
    _DeleteRePeptides(m_vsDatExTagBlock, "_DeleteRePeptidesFlow2", "Empty m_vsDatExTagBlock", true, true,
                      [](const CTagRecord &x, const CTagRecord &y) {
                          return x.tMass == y.tMass && x.lfTag == y.lfTag;
                      });
}

void CPeptide2ProDatCreater::_AppendPep2ProBlock(CIndexFile &file)
{
    if (!file.IsOpen())
        ThrowErr(CErrInfo(kClass, "_AppendPep2ProBlock", "Pointer should not be none!"));
    GuardErr(kClass, "_AppendPep2ProBlock", "", kUnknown, [&] {
        std::vector<unsigned char> vcBuf;
        AppendPep2Pro(vcBuf, m_stPep2Pro);
        file.Write(vcBuf.data(), vcBuf.size());
        // Leaves the list empty for the next group now that its bytes are written.
        m_stPep2Pro.tProNum = 1;
        m_stPep2Pro.vtProID.clear();
    });
}

void CPeptide2ProDatCreater::_AppendVPep2ProBlock(CIndexFile &file)
{
    if (!file.IsOpen())
        ThrowErr(CErrInfo(kClass, "_AppendVPep2ProBlock", "Pointer should not be none!"));
    GuardErr(kClass, "_AppendVPep2ProBlock", "", kUnknown, [&] {
        // The final call after the last group may find the batch empty, when that group's list has
        // just caused a flush; it then writes no bytes.
        file.Write(m_vcPep2ProBatch.data(), m_vcPep2ProBatch.size());
        m_vcPep2ProBatch.clear();
        m_tPep2ProBatchNum = 0;
    });
}

void CPeptide2ProDatCreater::_AppendDatBlocks(CIndexFile &file)
{
    if (!file.IsOpen())
        ThrowErr(CErrInfo(kClass, "_AppendDatBlocks", "Pointer should not be none!"));
    GuardErr(kClass, "_AppendDatBlocks", "", kUnknown, [&] {
        _Step("_AppendDatBlocks()", [&] {
            _FinishDat(m_vsDatBlock, file);
        });
    });
}

void CPeptide2ProDatCreater::_AppendDatTagBlocks(CIndexFile &file)
{
    if (!file.IsOpen())
        ThrowErr(CErrInfo(kClass, "_AppendDatTagBlocks", "Pointer should not be none!"));
    GuardErr(kClass, "_AppendDatTagBlocks", "", kUnknown, [&] {
        _Step("_AppendDatTagBlocks()", [&] {
            _FinishDat(m_vsDatExTagBlock, file);
        });
    });
}

void CPeptide2ProDatCreater::_WriteMeta()
{
    GuardErr(kClass, "_WriteMeta", "", kUnknown, [&] {
        _Step("_WriteMeta()", [&] {
            // Summed afresh from the items of all ranges, so a second call does not count them
            // twice.
            m_lTotalPep = m_lTotalUnique = 0;
            for (const _META_ITEM &item : m_CMetaCreater.GetMetaItems()) {
                m_lTotalPep += item.tPepSQNum;
                m_lTotalUnique += item.tUniquePepSQNum;
            }
            m_CMetaCreater.SetMissCleaves(static_cast<uint8_t>(m_pFilter->GetMaxMissedClvg()));
            m_CMetaCreater.SetPep2Pro(true);
            m_CMetaCreater.SetMultiplier(m_tMultiplier);
            // Stored in 8 bits, which hold at most 255; the limit on ranges checked in
            // WritePepMassDatsFlow0 guards this count.
            m_CMetaCreater.SetIdxNum(static_cast<uint8_t>(m_CMetaCreater.GetMetaItems().size()));
            m_CMetaCreater.SetMinPepLength(m_pFilter->GetMinPepLength());
            m_CMetaCreater.SetMaxPepLength(m_pFilter->GetMaxPepLength());
            m_CMetaCreater.SetPepMassNum(0);
            m_CMetaCreater.SetRPepSQNum(static_cast<uint32_t>(m_lTotalPep));
            m_CMetaCreater.SetPepSQNum(static_cast<uint32_t>(m_lTotalUnique));
            // The database the index refers to, then the meta file that makes the index whole.
            const std::string strMeta = MetaFileName(IndexStem(m_CMetaCreater.GetWorkDir(), m_CMetaCreater.GetMetaHead()));
            WriteIndexSource(strMeta, m_CMetaCreater.GetMetaHead().cDBName, *proLoaderInPep2Pro,
                             _Settings().Describe());
            m_CMetaCreater.WriteMeta();
            std::cout << "PepSQNum: " << m_lTotalPep << "\ntUniquePepSQNum: " << m_lTotalUnique << std::endl;
        });
    });
}

// Writes the dump that m_tOutTxt asks for. Modes 4 and 5 move on by themselves: starting from 4,
// the call after generation writes UnsortRP.txt, the one after sorting RP.txt, and the one after
// duplicate removal NP.txt. An added or removed call in WritePepMassDat would shift this sequence.
void CPeptide2ProDatCreater::_ShowPeptide()
{
    GuardErr(kClass, "_ShowPeptide", "", kUnknown, [&] {
        switch (m_tOutTxt) {
        case 1:
            _OutPutPeptideSQ("NP.txt", "w", true);
            break;
        case 2:
            _OutPutPeptideSQ("RP.txt", "w", false);
            break;
        case 3:
            _OutPutPeptideSQ("UnsortRP.txt", "w", false);
            break;
        case 4:
            _OutPutPeptideSQ("UnsortRP.txt", "w", false);
            m_tOutTxt = 5;
            break;
        case 5:
            _OutPutPeptideSQ("RP.txt", "w", false);
            m_tOutTxt = 1;
            break;
        default:
            break;
        }
    });
}

// Dumps both record vectors one after the other; since a flow fills only one, the file holds a
// single kind of line. With bUniqueOnly set, only group representatives appear, so nothing is
// listed before duplicate removal has marked them.
void CPeptide2ProDatCreater::_OutPutPeptideSQ(const std::string &strFileName, const std::string &strFormat,
                                              bool bUniqueOnly)
{
    auto fnContext = [&](CErrInfo &err) {
        err.Append("strFileName = " + strFileName);
        err.Append("strFormat = " + strFormat);
    };
    GuardErr(kClass, "_OutPutPeptideSQ", "", kUnknown, fnContext, [&] {
        _Step("_OutPutPeptideSQ()", [&] {
            CIndexFile file;
            try {
                file.Open(strFileName, strFormat.c_str());
            } catch (const std::runtime_error &) {
                CErrInfo err(kClass, "_OutPutPeptideSQ", "Cannot open file!");
                fnContext(err);
                ThrowErr(err);
            }
            std::string strSQ;
            char buf[512];
            auto fnRead = [&](uint32_t tPos, uint8_t cLen) {
                try {
                    proLoaderInPep2Pro->ReadPepSQ(strSQ, tPos, cLen);
                } catch (const std::exception &) {
                    ThrowErr(CErrInfo(kClass, "_OutPutPeptideSQ", "proLoaderInPep2Pro->ReadPepSQ"));
                }
            };
            for (const _PEP_INFO_EX &rec : m_vsDatBlock) {
                if (bUniqueOnly && !(rec.cMiss & PEP_UNIQUE_MARK))
                    continue;
                fnRead(rec.tPos, rec.cLen);
                // The length is an 8-bit value, so a peptide has at most 255 letters and the line
                // with its four numbers fits the 512-byte buffer. The cMiss column shows the raw
                // value, including the unique mark once it is set.
                int n = std::snprintf(buf, sizeof buf, "%lu\t\t%s\t\t%u\t\t%d\t\t%u\n",
                                      static_cast<unsigned long>(rec.tMass), strSQ.c_str(), rec.tProID, rec.cMiss,
                                      rec.tInvertedFilesPos);
                file.Write(buf, static_cast<size_t>(n));
            }
            // Goes by index because the list offset of a tag record is found at the same position
            // in m_vtListPos. With dumps on, generation fills that vector with zeros, so the
            // column reads 0 until an offset is stored.
            for (size_t i = 0; i < m_vsDatExTagBlock.size(); ++i) {
                const CTagRecord &rec = m_vsDatExTagBlock[i];
                if (bUniqueOnly && !(rec.cMiss & PEP_UNIQUE_MARK))
                    continue;
                fnRead(rec.tPos, rec.cLen);
                int n = std::snprintf(buf, sizeof buf, "%lu\t\t%s\t\t%u\t\t%d\t\t%u\t\t%lf\n",
                                      static_cast<unsigned long>(rec.tMass), strSQ.c_str(), rec.tProID, rec.cMiss,
                                      m_vtListPos[i], rec.lfTag);
                file.Write(buf, static_cast<size_t>(n));
            }
            file.Close();
        });
    });
}

} // namespace PeptideIndex
