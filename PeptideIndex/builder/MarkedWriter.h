#ifndef PEPTIDEINDEX_MARKEDWRITER_H
#define PEPTIDEINDEX_MARKEDWRITER_H

// Writes a range's representatives (records with the unique mark, which it
// clears) as 19-byte records, in order. Alone it runs after duplicate removal;
// as CMarkedWriterThread it follows duplicate removal on a second thread: the
// removal publishes how far its records are final, and the writer encodes and
// writes up to there, so the range file is written while the lists are built.
// CMarkedWriterInline does the same on the removal's thread.

#include <peptideindex/format/IndexFile.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/builder/NoInitAllocator.h>
#include <peptideindex/builder/TagRecord.h>
#include <peptideindex/builder/ThreadGroup.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace PeptideIndex {

template <class Rec>
class CMarkedWriter {
public:
    // vRec (any vector of Rec) must keep its size and place while this writes it.
    template <class Vec>
    CMarkedWriter(Vec &vRec, CIndexFile &file, const CRangeFields &fields)
        : m_pRec(vRec.data()), m_file(file), m_fields(fields), m_vcBuf(PEP_EX_RECORD_SIZE * 65536)
    {
    }

    // Encodes the marked records before tEnd not yet written.
    void WriteUpTo(size_t tEnd)
    {
        for (; m_tDone < tEnd; ++m_tDone) {
            Rec &rec = m_pRec[m_tDone];
            if (!(rec.cMiss & PEP_UNIQUE_MARK))
                continue;
            rec.cMiss &= static_cast<uint8_t>(~PEP_UNIQUE_MARK);
            EncodeMarked(rec, m_tDone, m_fields, m_vcBuf.data() + m_tAt);
            m_tAt += PEP_EX_RECORD_SIZE;
            if (m_tAt == m_vcBuf.size()) {
                m_file.Write(m_vcBuf.data(), m_tAt);
                m_tAt = 0;
            }
        }
    }

    void Flush()
    {
        m_file.Write(m_vcBuf.data(), m_tAt);
        m_tAt = 0;
    }

private:
    Rec *const m_pRec;
    CIndexFile &m_file;
    CRangeFields m_fields;
    RecordVector<unsigned char> m_vcBuf; // encoded before it is read
    size_t m_tAt = 0;
    size_t m_tDone = 0;
};

// The writer on the removal's own thread, a step behind it: the records it
// encodes were just marked and are still in the cache. A failure is kept and
// rethrown by Finish(), as the threaded writer does.
template <class Rec>
class CMarkedWriterInline {
public:
    template <class Vec>
    CMarkedWriterInline(Vec &vRec, CIndexFile &file, const CRangeFields &fields)
        : m_writer(vRec, file, fields)
    {
    }

    void Publish(size_t tFinal)
    {
        if (m_pFailure)
            return;
        try {
            m_writer.WriteUpTo(tFinal);
        } catch (...) {
            m_pFailure = std::current_exception();
        }
    }

    void Finish(size_t tEnd)
    {
        Publish(tEnd);
        if (m_pFailure)
            std::rethrow_exception(m_pFailure);
        m_writer.Flush();
    }

private:
    CMarkedWriter<Rec> m_writer;
    std::exception_ptr m_pFailure;
};

// The writer on its own thread. Records before Publish()'s mark must no longer
// change (other than by the writer); Finish() writes the rest and rethrows a
// failure of the writer. Destroyed unfinished (the removal failed), it stops.
template <class Rec>
class CMarkedWriterThread {
public:
    template <class Vec>
    CMarkedWriterThread(Vec &vRec, CIndexFile &file, const CRangeFields &fields)
        : m_writer(vRec, file, fields)
    {
        m_thread = StartThread([this] { _Run(); });
    }
    CMarkedWriterThread(const CMarkedWriterThread &) = delete;
    CMarkedWriterThread &operator=(const CMarkedWriterThread &) = delete;
    ~CMarkedWriterThread()
    {
        if (m_thread.joinable()) {
            m_bStop = true;
            m_thread.join();
        }
    }

    void Publish(size_t tFinal) { m_tFinal.store(tFinal, std::memory_order_release); }

    void Finish(size_t tEnd)
    {
        Publish(tEnd);
        m_bEnd = true;
        m_thread.join();
        if (m_pFailure)
            std::rethrow_exception(m_pFailure);
    }

private:
    void _Run()
    {
        try {
            size_t tDone = 0;
            for (;;) {
                const bool bEnd = m_bEnd.load(); // read before the mark: the end's mark is then seen
                const size_t tFinal = m_tFinal.load(std::memory_order_acquire);
                if (tFinal > tDone) {
                    m_writer.WriteUpTo(tFinal);
                    tDone = tFinal;
                } else if (bEnd) {
                    m_writer.Flush();
                    return;
                } else if (m_bStop) {
                    return;
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
        } catch (...) {
            m_pFailure = std::current_exception();
        }
    }

    CMarkedWriter<Rec> m_writer;
    std::atomic<size_t> m_tFinal{0};
    std::atomic<bool> m_bEnd{false}, m_bStop{false};
    std::exception_ptr m_pFailure;
    std::thread m_thread;
};

} // namespace PeptideIndex

#endif
