#ifndef PEPTIDEINDEX_RANGEPIPELINE_H
#define PEPTIDEINDEX_RANGEPIPELINE_H

// One mass range's way from generated records to its range file, around the
// builder's duplicate removal, which reads the records once, in order:
//
//   records     [ sorted | sorted | sorting ... | unsorted ...   ]
//   removal               ^ k   SortedUpTo(k): the end of k's sorted bin
//   range file  [ written ]     Passed(k): groups before k are final, written
//                               on a thread of their own or a step behind
//   Finish()    the rest of the range file; a writer's failure is rethrown
//
// Either half can be off. Records not in mass bins (dumps want generation
// order), and the one-by-one flow, are sorted whole before the removal; with
// dumps (which show the marks) the file is written after it. The object
// serves one range: destroyed, it stops its threads, the writer's first,
// before the records or the file go.

#include <peptideindex/format/IndexFile.h>
#include <peptideindex/builder/MarkedWriter.h>
#include <peptideindex/builder/MassSort.h>
#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/builder/SortPep.h>
#include <peptideindex/builder/TagRecord.h>

#include <cstddef>
#include <memory>
#include <system_error>
#include <variant>
#include <vector>

namespace PeptideIndex {

// The index order of a kind of working record; Ahead: the same order as the bins
// are sorted ahead of the removal, marking repeats where the records have room.
template <class Rec> struct IndexOrder;
template <> struct IndexOrder<_PEP_INFO_EX> {
    using type = SortPep;
    using Ahead = SortPepMarked;
};
template <> struct IndexOrder<CTagRecord> {
    using type = SortPepTag;
    using Ahead = SortPepTag;
};

template <class Rec>
class CRangePipeline {
public:
    using Less = typename IndexOrder<Rec>::type;
    using AheadLess = typename IndexOrder<Rec>::Ahead;
    // Groups a removal passes between two hand-overs to the writer: few enough that
    // the writer keeps up, many enough that handing over costs nothing.
    static constexpr size_t PUBLISH_STEP = 8192;

    CRangePipeline(RecordVector<Rec> &vRec, const CRangeFields &fields) : m_vRec(vRec), m_fields(fields)
    {
    }
    CRangePipeline(const CRangePipeline &) = delete;
    CRangePipeline &operator=(const CRangePipeline &) = delete;

    // Sorts vRec into index order at once: whole without bins (vtStarts empty), else bin by bin.
    template <class Vec>
    static void SortNow(Vec &vRec, const std::vector<size_t> &vtStarts, unsigned tThreads)
    {
        if (vtStarts.empty())
            SortByMass(vRec, Less(), tThreads);
        else
            SortMassBins(vRec, vtStarts, Less(), tThreads);
    }

    // With bAhead and bins, each bin is sorted just before the removal reads it (still
    // in the cache), by the removal's thread and tThreads - 1 more; else at once.
    // vtStarts must outlive the pipeline.
    void Sort(const std::vector<size_t> &vtStarts, bool bAhead, unsigned tThreads)
    {
        if (bAhead && !vtStarts.empty() && !m_vRec.empty())
            m_pSortAhead.reset(new CBinSortAhead<Rec, AheadLess>(m_vRec, vtStarts, AheadLess(), tThreads - 1));
        else
            SortNow(m_vRec, vtStarts, tThreads);
    }

    // The range file is written while the removal runs: on a thread of its own with
    // bThread, else on the removal's, a step behind it. The file must outlive the pipeline.
    void WriteBeside(CIndexFile &fileDat, bool bThread)
    {
        if (bThread) {
            try {
                m_pWriterThread.reset(new CMarkedWriterThread<Rec>(m_vRec, fileDat, m_fields));
                return;
            } catch (const std::system_error &) { // no thread to be had: written a step behind
            }
        }
        m_pWriterInline.reset(new CMarkedWriterInline<Rec>(m_vRec, fileDat, m_fields));
    }

    // Whether the sort marks repeated peptides (AheadLess::MarkRun) for the removal.
    bool MarksRepeats() const { return m_pSortAhead && masssort::MarksRepeats<AheadLess, Rec>::value; }

    // The end of the sorted records from k on (k the end of the previous answer, or 0).
    size_t SortedUpTo(size_t k) { return m_pSortAhead ? m_pSortAhead->Ready(k) : m_vRec.size(); }

    // Record k starts a group: the records before it no longer change.
    void Passed(size_t k)
    {
        if (k < m_tPublished + PUBLISH_STEP)
            return;
        m_tPublished = k;
        if (m_pWriterThread)
            m_pWriterThread->Publish(k);
        else if (m_pWriterInline)
            m_pWriterInline->Publish(k);
    }

    // After the removal: the representatives not written yet go to the range file
    // (the one given to WriteBeside, else fileDat).
    void Finish(CIndexFile &fileDat)
    {
        if (m_pWriterThread)
            m_pWriterThread->Finish(m_vRec.size());
        else if (m_pWriterInline)
            m_pWriterInline->Finish(m_vRec.size());
        else
            WriteMarked(m_vRec, fileDat, m_fields);
        m_pWriterThread.reset();
        m_pWriterInline.reset();
    }

    // Writes the representatives (unique mark cleared) as 19-byte records.
    template <class Vec>
    static void WriteMarked(Vec &vRec, CIndexFile &file, const CRangeFields &fields)
    {
        CMarkedWriter<Rec> writer(vRec, file, fields);
        writer.WriteUpTo(vRec.size());
        writer.Flush();
    }

private:
    RecordVector<Rec> &m_vRec;
    const CRangeFields m_fields;
    // Declared before the writers: destroyed after them.
    std::unique_ptr<CBinSortAhead<Rec, AheadLess>> m_pSortAhead;
    std::unique_ptr<CMarkedWriterThread<Rec>> m_pWriterThread;
    std::unique_ptr<CMarkedWriterInline<Rec>> m_pWriterInline;
    size_t m_tPublished = 0;
};

// The builder's range being built: the pipeline of its flow's working records.
class CRangeRun {
public:
    template <class Rec>
    CRangeRun(RecordVector<Rec> &vRec, const CRangeFields &fields)
        : m_pipeline(std::in_place_type<CRangePipeline<Rec>>, vRec, fields)
    {
    }

    // nullptr when the range's records are of the other kind.
    template <class Rec> CRangePipeline<Rec> *Get() { return std::get_if<CRangePipeline<Rec>>(&m_pipeline); }

private:
    std::variant<CRangePipeline<_PEP_INFO_EX>, CRangePipeline<CTagRecord>> m_pipeline;
};

// Puts a range into the builder's slot for one scope, and takes it out at its end.
class CRangeScope {
public:
    CRangeScope(std::unique_ptr<CRangeRun> &pSlot, std::unique_ptr<CRangeRun> pRange) : m_pSlot(pSlot)
    {
        m_pSlot = std::move(pRange);
    }
    CRangeScope(const CRangeScope &) = delete;
    CRangeScope &operator=(const CRangeScope &) = delete;
    ~CRangeScope() { m_pSlot.reset(); }

private:
    std::unique_ptr<CRangeRun> &m_pSlot;
};

} // namespace PeptideIndex

#endif
