#ifndef PEPTIDEINDEX_PEPTIDE2PRODATCREATER_H
#define PEPTIDEINDEX_PEPTIDE2PRODATCREATER_H

#include <peptideindex/builder/BuildModes.h>
#include <peptideindex/builder/BuildSettings.h>
#include <peptideindex/builder/BuildProgress.h>
#include <peptideindex/common/Enzyme.h>
#include <peptideindex/common/EnzymeTable.h>
#include <peptideindex/builder/FormatLimits.h>
#include <peptideindex/format/IndexFile.h>
#include <peptideindex/builder/MetaCreater.h>
#include <peptideindex/chemistry/PepFilter.h>
#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>
#include <peptideindex/builder/NoInitAllocator.h>
#include <peptideindex/builder/TagRecord.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace PeptideIndex {

class CCleaveWayDigest;
class CPepCalcFunc;
class CRangeRun;
template <class Rec>
class CRangePipeline;

// The main index builder: digests a protein database, splits the peptides
// into mass ranges that fit the memory budget, and per range writes the
// distinct peptides (".pep.ex.dat") with their protein lists (".pep2pro.dat");
// the meta file is written last. One object serves one build.
//
// Flows (nDatFlow): 0 sequence identity, lists written in batches; 1 tag
// identity (no sequence reads); anything else sequence identity, lists
// written one by one with a "Pep2Pro.txt" copy. Non-specific digestion is
// built by the tag flow only; another flow fails before writing anything.
class CPeptide2ProDatCreater {
public:
    CPeptide2ProDatCreater();
    virtual ~CPeptide2ProDatCreater();

    void SetAAListPath(const std::string &strPath);
    std::string GetAAListPath() const { return m_strAAListPath; }
    void SetEnzyme(const proteomics_sdk::CEnzyme &enzyme) { m_enzyme = enzyme; }
    proteomics_sdk::CEnzyme GetEnzyme() const { return m_enzyme; }
    void SetFilter(CPepFilter *pFilter);
    CPepFilter *GetFilter() const { return m_pFilter; }
    void SetCleaveWay(uint32_t tCleaveWay);
    uint32_t GetCleaveWay() const { return m_tCleaveWay; }
    void SetMaxMemorySize(uint32_t tBytes) { m_tMaxMemorySize = tBytes; }
    uint32_t GetMaxMemorySize() const { return m_tMaxMemorySize; }
    void SetOutTxt(uint32_t tOutTxt) { m_tOutTxt = tOutTxt; }
    // Threads that sort a range (default 1: no thread is started). The files
    // written are the same for any number.
    void SetThreads(unsigned tThreads) { m_tThreads = tThreads ? tThreads : 1; }
    // Leave out the peptides holding a residue that weighs 0 in the amino-acid
    // table (the built-in U and J); by default they are indexed with their
    // other residues' mass. The files are the same as before when it is off.
    void SetSkipWeightless(bool bSkip) { m_bSkipWeightless = bSkip; }
    bool GetSkipWeightless() const { return m_bSkipWeightless; }
    // Progress reports for a program's display (see BuildProgress.h).
    void SetProgress(BuildProgressFn fnProgress) { m_fnProgress = std::move(fnProgress); }
    uint32_t GetOutTxt() const { return m_tOutTxt; }
    void SetSortWay(bool bSortWay) { m_bSortWay = bSortWay; }
    bool GetSortWay() const { return m_bSortWay; }
    void SetMassRange(double dfMassRange) { m_dfMassRange = dfMassRange; }
    // Protein lists gathered before each write in the batched flows (0 and 1); at least 1.
    void SetPep2ProBatchSize(uint32_t tLists);
    uint32_t GetPep2ProBatchSize() const { return m_tPep2ProSize; }
    // Bytes of working records one generation pass holds at most: a larger range is
    // generated, sorted and collapsed in mass windows, one after the other, into its
    // files (0: each range in one pass). The files are the same for any value.
    void SetPassBytes(size_t tBytes) { m_tPassBytes = tBytes; }
    size_t GetPassBytes() const { return m_tPassBytes; }
    // Smaller passes were faster where a range's records pass a few hundred MiB (semi-specific
    // DB.fasta: 256-MiB ranges 0.80 x the CPU of 1-GiB ones); a tryptic range of 280 MB was
    // fastest in one pass, each pass digesting every protein again.
    static constexpr size_t DEFAULT_PASS_BYTES = size_t(320) << 20;
    double GetMassRange() const { return m_dfMassRange; }
    void SetWorkDir(const char *szWorkDir);
    size_t _GetstPep2ProSize() const { return sizeof(_PEP_INFO_EX); }
    size_t _GetstPepTag2ProSize() const { return sizeof(_PEP_INFO_EX_TAG); }

    void Load(const char *szWorkDir, const char *szDBName, const char *szEnzymeName, bool bMono,
              ProteinIndex::ProteinRandomReaderType eType);
    void WritePepMassIndexs(int nDatsFlow, int nDatFlow);

    // A build split into jobs. PlanRanges runs the counting pass and the
    // partition alone (GetMassRanges, GetRangePeptides); WriteRange writes one
    // range's files, the same the whole build writes for it, from its own
    // counting pass, and fails when that pass cuts other ranges than vdfRanges
    // (the filter keeps its window: one builder may write several ranges in turn);
    // WriteMetaOfRanges writes the meta and source files of ranges so written.
    void PlanRanges(int nDatFlow);
    _META_ITEM WriteRange(int nDatFlow, const std::vector<double> &vdfRanges, uint32_t tRange);
    void WriteMetaOfRanges(const std::vector<double> &vdfRanges, const std::vector<_META_ITEM> &vstItems);
    // The counting pass's bins: a range job starts from its plan's instead of
    // counting again (bins of another window's size are counted again).
    struct CCounts {
        std::vector<uint32_t> vtPepNum;     // per 2^20 mass units from the window's least mass
        std::vector<uint32_t> vtRecordBins; // per 2^14 units of record mass, from tRecordOrigin
        uint32_t tRecordOrigin = 0;
    };
    CCounts GetCounts() const { return CCounts{m_vtPepNum, m_vtRecordBins, m_tRecordOrigin}; }
    void SetCounts(CCounts counts);
    // Generated peptides per mass range, as counted.
    std::vector<uint64_t> GetRangePeptides() const;
    // The format limits the counting pass checked; a crossed one fails the
    // build there (proteomics_sdk::CFormatLimitError).
    const std::vector<CFormatLimit> &GetFormatLimits() const { return m_vLimits; }
    void SetFormatMaxima(const CFormatMaxima &stMaxima) { m_stMaxima = stMaxima; }

    // What a finished build produced, for reports.
    const std::vector<double> &GetMassRanges() const { return m_vdfMassRange; }
    const CMetaCreater &GetMetaCreater() const { return m_CMetaCreater; }
    uint64_t GetEstimatedPepNum() const { return m_lEstimatedPep; }
    uint64_t GetTotalPep() const { return m_lTotalPep; }
    uint64_t GetTotalUnique() const { return m_lTotalUnique; }
    // Generated peptides (every protein's copy counted) of the last build that
    // hold a weightless residue: indexed, or left out with SetSkipWeightless.
    uint64_t GetWeightlessPeptides() const { return m_lWeightless; }
    // Whether the last build failed at a mass range where no peptide passed the
    // filter (its failure text names the empty working vector).
    bool HasEmptyRange() const { return m_bEmptyRange; }
    // The protein store of the latest Load (nullptr before one), for reports on the database.
    const ProteinIndex::CRandomReader *GetProteinReader() const;
    // Largest number of ranges the one-byte dat numbers can address.
    static constexpr size_t MAX_DAT_NUM = PeptideIndex::MAX_DAT_NUM;

    // Build steps, called by WritePepMassIndexs.
    void WritePepMassDatsFlow0(int nDatFlow);
    void WritePepMassDat(int nDatFlow, uint32_t tDatNum);
    void _SortPeptides(int nDatFlow);
    void _AppendDatBlocks(CIndexFile &file);
    void _AppendDatTagBlocks(CIndexFile &file);
    void _WriteMeta();
    void _ShowPeptide();
    void _OutPutPeptideSQ(const std::string &strFileName, const std::string &strFormat, bool bUniqueOnly);

    void _InitPepNum();
    void _ComputerPepNum(int64_t &nPepNum);
    void _ComputeMassRange(int nDatFlow);
    void _ShowMassRangAndPepNum();
    void _ShowFBeginInfo(const std::string &strName);
    void _ShowFEndInfo(const std::string &strName, clock_t tStart);
    // Called per item: the test is inline so the items between two lines cost nothing.
    void _ShowProcess(uint32_t tTotal, uint32_t tCurrent, uint32_t &tPercent)
    {
        if (tCurrent + 1 == tTotal || tCurrent == (tTotal / 100) * tPercent)
            _PrintProcess(tTotal, tCurrent, tPercent);
    }
    void _PrintProcess(uint32_t tTotal, uint32_t tCurrent, uint32_t &tPercent);

    void _GenerateRePeptides(int nDatFlow);
    template <class Rec, class MakeDigest>
    void _GenerateInto(RecordVector<Rec> &vShared, uint32_t tProNum, uint32_t tDatNum, MakeDigest fnMakeDigest);
    void _DeleteRePeptidesFlow0();
    void _DeleteRePeptidesFlow1();
    void _DeleteRePeptidesFlow2();
    // The sequence and one-by-one flows' removal: from the sort's marks where it left them.
    void _DeleteRePeptidesEx(const char *szStep, bool bBatched);
    void _AppendPep2ProBlock(CIndexFile &file);
    void _AppendVPep2ProBlock(CIndexFile &file);
    void _EmptyContent();
    // Records the largest range's layout holds (0: no counts).
    size_t _LargestRangeRoom() const;
    // Room for tNeed, and at once for the largest range: a buffer that grew range by
    // range would be allocated again and its fresh pages faulted again (slow on
    // virtual machines).
    template <class T>
    void _ReserveForRanges(RecordVector<T> &v, size_t tNeed) const
    {
        if (tNeed > v.capacity()) {
            v.clear(); // what it holds is refilled: a copy would fault in a second buffer
            v.reserve(std::max(tNeed, _LargestRangeRoom()));
        }
    }
    // The range being built: the meta file gets its item once it is written.
    uint32_t _RangeNumber() const
    {
        return m_tRangeBase + static_cast<uint32_t>(m_CMetaCreater.GetMetaItems().size());
    }
    // What the range file's writer adds to the tag flow's working records.
    CRangeFields _RangeFields() const { return CRangeFields{&m_vtListPos, static_cast<uint8_t>(_RangeNumber())}; }
    // The threads that gain something: --threads, but no more than the cores.
    unsigned _CoreThreads() const;
    // Where the range being built is cut into passes (see SetPassBytes).
    std::vector<uint32_t> _PassCuts(int nDatFlow) const;

private:
    // Runs one reported step: begin entry, body, end entry with the elapsed time.
    template <class Body>
    void _Step(const std::string &strName, Body fnBody)
    {
        clock_t tStart = clock();
        _ShowFBeginInfo(strName);
        fnBody();
        _ShowFEndInfo(strName, tStart);
    }
    template <class Rec, class SameFn>
    void _DeleteRePeptides(RecordVector<Rec> &vRec, const char *szStep, const char *szEmpty, bool bBatched,
                           bool bAnnounce, SameFn fnSame);
    // The named modes of the cleave way and nDatFlow; fails for a pair no flow builds.
    CBuildModes _Modes(int nDatFlow, const char *szMethod) const;
    // The digestion of this build's cleave way, enzyme, mass kind and filter.
    CCleaveWayDigest _MakeDigest(const CPepCalcFunc &calc) const;
    // This build's settings, as the index records them.
    CBuildSettings _Settings() const;
    void _Load(const char *szWorkDir, const char *szDBName, const char *szEnzymeName, bool bMono,
               ProteinIndex::ProteinRandomReaderType eType);
    void _CutMassRanges(int nDatFlow);
    void _CheckFormatLimits(uint64_t lPeptides);
    bool _CountsFitWindow() const;
    void _HandOnPep2Pro(bool bBatched, std::FILE *fpText);
    void _AppendStepLog(const std::string &strText);
    std::string _IndexStem() const;

    uint32_t m_tMultiplier = MASS_MULTIPLIER;
    uint32_t m_tCleaveWay = 0;
    std::string m_strAAListPath;
    std::string m_strWorkDir;
    ProteinIndex::CProteinRandomReaderFactory m_factory;
    proteomics_sdk::CEnzyme m_enzyme = proteomics_sdk::DefaultEnzyme();
    CPepFilter *m_pFilter = nullptr;
    CMetaCreater m_CMetaCreater;
    // Resized to a range's room without zero-filling: generation writes every record.
    RecordVector<_PEP_INFO_EX> m_vsDatBlock;
    RecordVector<CTagRecord> m_vsDatExTagBlock;
    RecordVector<uint32_t> m_vtListPos; // tag flow: per record, its list's offset (representatives)
    _PEP2PRO m_stPep2Pro;
    // Lists waiting to be written, already in file form; flushed every m_tPep2ProSize lists
    // or once they pass PEP2PRO_FLUSH_BYTES, so that one small buffer stays in the cache
    // (a batch of millions of lists faulted in tens of fresh megabytes per range).
    static constexpr size_t PEP2PRO_FLUSH_BYTES = size_t(1) << 20;
    std::vector<unsigned char> m_vcPep2ProBatch;
    uint32_t m_tPep2ProBatchNum = 0;
    uint32_t m_tPep2ProSize = 2097152;
    uint32_t m_tBinShift = 20;
    std::vector<uint32_t> m_vtPepNum;
    // Records per fine bin of their integer mass (2^RECORD_BIN_SHIFT units, from
    // m_tRecordOrigin) over the whole window: generation places each range's
    // records by bin (fine bins joined to cache-sized bins), and m_vtBinStarts
    // keeps where the bins start (empty: the records are in generation order).
    // 0.16 Da: 61,000 fine bins (240 KB a counting thread) for a 10,000-Da window.
    static constexpr uint32_t RECORD_BIN_SHIFT = 14;
    std::vector<uint32_t> m_vtRecordBins;
    uint32_t m_tRecordOrigin = 0;
    std::vector<size_t> m_vtBinStarts;
    std::vector<double> m_vdfMassRange;
    bool m_bSortWay = false;
    uint32_t m_tMaxMemorySize = 536870912;
    double m_dfMassRange = 1000.0;
    uint32_t m_tOutTxt = 0;
    _META_ITEM m_stMetaItem;
    CIndexFile m_fpPep2Pro;
    uint64_t m_tPep2ProOffset = 0;
    std::string m_strDebugFile = "Peptide2ProDatCreaterDebug.txt";
    uint32_t m_tShowLevel = 1;
    uint64_t m_lTotalUnique = 0;
    uint64_t m_lTotalPep = 0;
    uint64_t m_lEstimatedPep = 0;
    bool m_bEmptyRange = false;
    bool m_bSkipWeightless = false;
    uint64_t m_lWeightless = 0;
    BuildProgressFn m_fnProgress;
    unsigned m_tThreads = 1;
    uint32_t m_tRangeBase = 0;      // the first range's number: a job builds one range of many
    size_t m_tPassBytes = DEFAULT_PASS_BYTES;
    // The pass of the range being built: its masses (both inclusive), whether it is the
    // range's first (the list offsets start) and last (the list file ends).
    uint32_t m_tPassLo = 0, m_tPassHi = UINT32_MAX;
    bool m_bFirstPass = true, m_bLastPass = true;
    bool m_bReserveBuffers = true;  // a plan only counts
    bool m_bCounted = false;        // the bins were given (SetCounts)
    CFormatMaxima m_stMaxima;
    std::vector<CFormatLimit> m_vLimits;
    // The range being built, for the length of WritePepMassDat: its sort, the
    // removal's hand-over to the range file and that file's end (RangePipeline.h).
    std::unique_ptr<CRangeRun> m_pRange;
    // The range's pipeline for records of kind Rec; nullptr outside a range.
    template <class Rec>
    CRangePipeline<Rec> *_Pipeline();
    // The range file's records: the rest of them, or all when no range is being built.
    template <class Rec>
    void _FinishDat(RecordVector<Rec> &vRec, CIndexFile &file);
    // Reports every 4096th item and the last one of a phase.
    void _Progress(EBuildPhase ePhase, size_t tDone, size_t tTotal, size_t tDistinct = 0) const
    {
        if (!m_fnProgress || ((tDone & 4095) != 0 && tDone != tTotal))
            return;
        CBuildProgress st;
        st.ePhase = ePhase;
        if (ePhase != EBuildPhase::Count) {
            st.tRange = _RangeNumber();
            st.tRangeNum = m_vdfMassRange.empty() ? 0 : m_vdfMassRange.size() - 1;
        }
        st.tDone = tDone;
        st.tTotal = tTotal;
        st.tDistinct = tDistinct;
        m_fnProgress(st);
    }
};

} // namespace PeptideIndex

#endif
