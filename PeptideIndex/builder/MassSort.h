#ifndef PEPTIDEINDEX_MASSSORT_H
#define PEPTIDEINDEX_MASSSORT_H

// Sorts index records into index order, mass first. A large part is split in
// place by eight bits of the integer mass at a time from the top (a 256-way
// split keeps its write positions in cache, so the records stream through
// memory). A part that fits the scratch buffer is sorted on its mass by
// least-significant-digit passes between the part and the buffer, and each run
// of equal masses then by the full comparator. The comparators order all
// records strictly (ties end at position and missed cleavages), so the result is what
// any sort with them gives.
//
//   records      [ m=1512 | m=500 | m=1530 | ... ]        generation order
//   large part   [ 256 parts by the top 8 bits of (mass - min) ]   in place
//   scratch-size part   mass digits, lowest first, part <-> scratch
//   equal masses        the comparator (its tie-breaks): a short run by insertion,
//                       a long one first bucketed on its tag or letter key (records
//                       that carry one), or ordered on its first eight letters
//
// With tThreads > 1 the parts of the first split are sorted on that many threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <peptideindex/builder/NoInitAllocator.h>
#include <peptideindex/builder/ThreadGroup.h>

namespace PeptideIndex {

namespace masssort {

constexpr size_t SMALL_PART = 32;
// Records of a part sorted through the scratch buffer (2 MB of 32-byte records):
// the part and the buffer stay in the cache while the passes run.
constexpr size_t SCRATCH_PART = size_t(1) << 16;
constexpr int MAX_DIGIT_BITS = 11;

// The least mass of n records and how many bits their spread above it needs.
template <class Rec>
int MassSpread(const Rec *p, size_t n, uint32_t &tMin)
{
    uint32_t tMax = 0;
    tMin = UINT32_MAX;
    for (size_t i = 0; i < n; ++i) {
        tMin = std::min(tMin, p[i].tMass);
        tMax = std::max(tMax, p[i].tMass);
    }
    int nBits = 0;
    while (nBits < 32 && (uint64_t(tMax - tMin) >> nBits) != 0)
        ++nBits;
    return nBits;
}

// Whether Less orders records of one mass by their sequence tag first (Less::TAG_FIRST).
template <class Less, class = void> struct TagFirst : std::false_type {
};
template <class Less> struct TagFirst<Less, std::void_t<decltype(Less::TAG_FIRST)>> : std::true_type {
};

// Runs shorter than this are sorted by the comparator alone.
constexpr size_t LONG_RUN = 24;
// Runs up to this long are sorted by insertion.
constexpr size_t SHORT_RUN = 16;

// Sorts a run of records by the comparator: a short one by insertion, records moved
// whole (std::sort's insertion copied a 20-byte record as two overlapping pieces
// through the stack, and each reload waited on the store before it).
template <class Rec, class Less>
void SortRun(Rec *p, size_t n, Less &less)
{
    static_assert(std::is_trivially_copyable<Rec>::value, "records are moved as bytes");
    if (n > SHORT_RUN) {
        std::sort(p, p + n, less);
        return;
    }
    for (size_t i = 1; i < n; ++i) {
        if (!less(p[i], p[i - 1]))
            continue;
        Rec v;
        std::memcpy(static_cast<void *>(&v), &p[i], sizeof(Rec));
        size_t j = i;
        do {
            std::memcpy(static_cast<void *>(&p[j]), &p[j - 1], sizeof(Rec));
            --j;
        } while (j > 0 && less(v, p[j - 1]));
        std::memcpy(static_cast<void *>(&p[j]), &v, sizeof(Rec));
    }
}

// Whether Less's sequence key is kept in the record (Less::KEYS_IN_RECORD): taking it
// reads no letters, so they are asked for only where equal keys leave records undecided.
template <class Less, class = void> struct KeysInRecord : std::false_type {
};
template <class Less> struct KeysInRecord<Less, std::void_t<decltype(Less::KEYS_IN_RECORD)>> : std::true_type {
};

// Records ahead of the run sort whose letters are fetched early.
constexpr size_t RUN_READ_AHEAD = 16;

// A long run of one mass under an order that has an order-keeping integer key after
// the mass, read from the record (a tag's image, or letters kept in the record; semi-
// and non-specific digestion give runs of hundreds of isobaric peptides): one counting
// pass on the highest bits in which the run's keys differ puts them into buckets in key
// order, mostly of one record, and the comparator sorts each bucket (its tie-breaks
// included). The comparator alone spends most of its time on mispredicted comparisons.
template <class Rec, class Less, class KeyFn>
void SortLongRunByKeyBits(Rec *p, size_t n, Less &less, Rec *pScratch, KeyFn fnKey)
{
    uint64_t tLo = UINT64_MAX, tHi = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t t = fnKey(p[i]);
        tLo = std::min(tLo, t);
        tHi = std::max(tHi, t);
    }
    if (tLo == tHi) { // one key: the tie-breaks alone
        std::sort(p, p + n, less);
        return;
    }
    int nDigit = 1;
    while (nDigit < MAX_DIGIT_BITS && (size_t(1) << nDigit) < 2 * n)
        ++nDigit;
    const int nSpread = 64 - __builtin_clzll(tHi - tLo);
    const int nShift = std::max(nSpread - nDigit, 0);
    auto fnBucket = [&](const Rec &r) { return (fnKey(r) - tLo) >> nShift; };
    uint32_t atCount[(size_t(1) << MAX_DIGIT_BITS) + 1];
    const size_t tBuckets = size_t(1) << nDigit;
    std::fill(atCount, atCount + tBuckets + 1, 0u);
    for (size_t i = 0; i < n; ++i)
        ++atCount[fnBucket(p[i]) + 1];
    for (size_t d = 0; d < tBuckets; ++d)
        atCount[d + 1] += atCount[d];
    uint32_t atNext[size_t(1) << MAX_DIGIT_BITS];
    std::copy(atCount, atCount + tBuckets, atNext);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(static_cast<void *>(pScratch + atNext[fnBucket(p[i])]++), &p[i], sizeof(Rec));
    size_t tAhead = 0; // records before it had their letters asked for, if they share a bucket
    for (size_t d = 0; d < tBuckets; ++d) {
        const uint32_t tBegin = atCount[d], tEnd = atCount[d + 1];
        if (tEnd - tBegin < 2)
            continue;
        if constexpr (KeysInRecord<Less>::value) {
            for (const size_t tTo = std::min<size_t>(n, tEnd + RUN_READ_AHEAD); tAhead < tTo; ++tAhead) {
                const uint64_t t = fnBucket(pScratch[tAhead]);
                if ((tAhead > 0 && fnBucket(pScratch[tAhead - 1]) == t) ||
                    (tAhead + 1 < n && fnBucket(pScratch[tAhead + 1]) == t))
                    Less::ReadAhead(pScratch[tAhead]);
            }
        }
        if (tEnd - tBegin == 2) {
            if (less(pScratch[tBegin + 1], pScratch[tBegin]))
                std::swap(pScratch[tBegin], pScratch[tBegin + 1]);
        } else {
            SortRun(pScratch + tBegin, tEnd - tBegin, less);
        }
    }
    std::memcpy(static_cast<void *>(p), pScratch, n * sizeof(Rec));
}

// Order-preserving integer image of a sequence tag.
inline uint64_t TagImage(double lf)
{
    lf += 0.0; // -0 as +0: the comparator holds them equal
    uint64_t u;
    std::memcpy(&u, &lf, sizeof u);
    return (u >> 63) ? ~u : (u | (uint64_t(1) << 63));
}

// Whether Less gives records of one mass an order-keeping key of their letters
// (Less::SequenceKey): a key below another's means the comparator orders them so.
template <class Less, class Rec, class = void> struct SequenceKeyed : std::false_type {
};
template <class Less, class Rec>
struct SequenceKeyed<Less, Rec, std::void_t<decltype(Less::SequenceKey(std::declval<const Rec &>()))>>
    : std::true_type {
};

// A long run of one mass under a letters-first order (short semi- and non-specific
// peptides share a mass by the hundred): each record's key is read once, the run is
// ordered on the keys, and the comparator sorts each run of equal keys. The comparator
// alone reads two peptides' letters from the store at every comparison, mostly cache misses.
template <class Rec, class Less>
void SortLongRunBySequence(Rec *p, size_t n, Less &less, Rec *pScratch)
{
    thread_local std::vector<std::pair<uint64_t, uint32_t>> vKeys;
    vKeys.resize(n);
    for (size_t i = 0; i < n; ++i)
        vKeys[i] = {Less::SequenceKey(p[i]), static_cast<uint32_t>(i)};
    std::sort(vKeys.begin(), vKeys.end());
    for (size_t i = 0; i < n; ++i)
        std::memcpy(static_cast<void *>(pScratch + i), &p[vKeys[i].second], sizeof(Rec));
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && vKeys[j].first == vKeys[i].first)
            ++j;
        if (j - i == 2) {
            if (less(pScratch[i + 1], pScratch[i]))
                std::swap(pScratch[i], pScratch[i + 1]);
        } else if (j - i > 2) {
            SortRun(pScratch + i, j - i, less);
        }
        i = j;
    }
    std::memcpy(static_cast<void *>(p), pScratch, n * sizeof(Rec));
}

// Whether Less also marks, in each run of one mass it sorted, the records whose
// letters repeat the previous record's (Less::MarkRun(p, n), p[0] never marked):
// the letters were just read, so the reader of the sorted records need not read them again.
template <class Less, class Rec, class = void> struct MarksRepeats : std::false_type {
};
template <class Less, class Rec>
struct MarksRepeats<Less, Rec, std::void_t<decltype(Less::MarkRun(std::declval<Rec *>(), size_t()))>>
    : std::true_type {
};

// Sorts n records by the comparator alone; a marking order then marks each run of one mass.
template <class Rec, class Less>
void SortWhole(Rec *p, size_t n, Less &less)
{
    std::sort(p, p + n, less);
    if constexpr (MarksRepeats<Less, Rec>::value) {
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && p[j].tMass == p[i].tMass)
                ++j;
            Less::MarkRun(p + i, j - i);
            i = j;
        }
    }
}

// pScratch: room for n records (used by long runs under a tag-first or a keyed order).
template <class Rec, class Less>
void SortEqualMassRuns(Rec *p, size_t n, Less &less, Rec *pScratch)
{
    size_t tAhead = 0; // records before it had their letters asked for, if they share a mass
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && p[j].tMass == p[i].tMass)
            ++j;
        // A keyed order reads the letters of every record that shares its mass, mostly
        // cache misses: ask for them a few records ahead (a lone mass needs none).
        if constexpr (SequenceKeyed<Less, Rec>::value) {
            if constexpr (KeysInRecord<Less>::value)
                if (j - i >= LONG_RUN && tAhead < j)
                    tAhead = j; // a long run asks for its letters once its keys are in order
            for (const size_t tTo = std::min(n, j + RUN_READ_AHEAD); tAhead < tTo; ++tAhead)
                if (Less::LettersWanted(p, tAhead, n))
                    Less::ReadAhead(p[tAhead]);
        }
        if (j - i == 2) { // most runs: two isobaric peptides
            if (less(p[i + 1], p[i]))
                std::swap(p[i], p[i + 1]);
        } else if (j - i > 2) {
            if constexpr (TagFirst<Less>::value || KeysInRecord<Less>::value) {
                // The key after the mass, read from the record.
                auto fnKey = [](const Rec &r) {
                    if constexpr (TagFirst<Less>::value)
                        return TagImage(r.lfTag);
                    else
                        return Less::SequenceKey(r);
                };
                if (j - i >= LONG_RUN)
                    SortLongRunByKeyBits(p + i, j - i, less, pScratch, fnKey);
                else
                    SortRun(p + i, j - i, less);
            } else if constexpr (SequenceKeyed<Less, Rec>::value) {
                if (j - i >= LONG_RUN)
                    SortLongRunBySequence(p + i, j - i, less, pScratch);
                else
                    SortRun(p + i, j - i, less);
            } else {
                SortRun(p + i, j - i, less);
            }
        }
        if constexpr (MarksRepeats<Less, Rec>::value)
            Less::MarkRun(p + i, j - i);
        i = j;
    }
}

// Stable counting passes on (mass - the part's least mass), as few as its
// spread needs; a pass whose digit is the same for every record is skipped.
template <class Rec, class Less>
void SortPartByDigits(Rec *p, size_t n, Less &less, RecordVector<Rec> &vScratch)
{
    static_assert(std::is_trivially_copyable<Rec>::value, "records are moved as bytes");
    uint32_t tMin;
    const int nBits = MassSpread(p, n, tMin);
    if (vScratch.size() < n)
        vScratch.resize(n);
    const int nPasses = (nBits + MAX_DIGIT_BITS - 1) / MAX_DIGIT_BITS;
    const int nDigitBits = nPasses ? (nBits + nPasses - 1) / nPasses : 0;
    const uint32_t tMask = (uint32_t(1) << nDigitBits) - 1;
    std::vector<uint32_t> vtCount(size_t(nPasses) << nDigitBits);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t tKey = p[i].tMass - tMin;
        for (int k = 0; k < nPasses; ++k)
            ++vtCount[(size_t(k) << nDigitBits) + ((tKey >> (k * nDigitBits)) & tMask)];
    }
    Rec *pFrom = p, *pTo = vScratch.data();
    for (int k = 0; k < nPasses; ++k) {
        uint32_t *pCount = vtCount.data() + (size_t(k) << nDigitBits);
        bool bOneDigit = false;
        for (uint32_t d = 0; d <= tMask; ++d)
            if (pCount[d] != 0) {
                bOneDigit = pCount[d] == n;
                break;
            }
        if (bOneDigit)
            continue;
        uint32_t tSum = 0;
        for (uint32_t d = 0; d <= tMask; ++d) {
            const uint32_t t = pCount[d];
            pCount[d] = tSum;
            tSum += t;
        }
        const int nShift = k * nDigitBits;
        for (size_t i = 0; i < n; ++i)
            std::memcpy(static_cast<void *>(pTo + pCount[((pFrom[i].tMass - tMin) >> nShift) & tMask]++), &pFrom[i],
                        sizeof(Rec));
        std::swap(pFrom, pTo);
    }
    if (pFrom != p)
        std::memcpy(static_cast<void *>(p), pFrom, n * sizeof(Rec));
    SortEqualMassRuns(p, n, less, vScratch.data());
}

// Splits n records in place into 256 parts by bits nShift..nShift+7 of
// (mass - tMin); part d then starts at atBegin[d], atBegin[256] is n.
template <class Rec>
void SplitByte(Rec *p, size_t n, uint32_t tMin, int nShift, size_t (&atBegin)[257])
{
    auto fnDigit = [&](const Rec &r) { return ((r.tMass - tMin) >> nShift) & 0xFFu; };
    std::fill(atBegin, atBegin + 257, size_t(0));
    for (size_t i = 0; i < n; ++i)
        ++atBegin[fnDigit(p[i]) + 1];
    for (int d = 0; d < 256; ++d)
        atBegin[d + 1] += atBegin[d];
    size_t atNext[256];
    std::copy(atBegin, atBegin + 256, atNext);
    // Each swap puts one record into its part for good.
    for (unsigned d = 0; d < 256; ++d) {
        while (atNext[d] < atBegin[d + 1]) {
            Rec &r = p[atNext[d]];
            const unsigned t = fnDigit(r);
            if (t == d)
                ++atNext[d];
            else
                std::swap(r, p[atNext[t]++]);
        }
    }
}

template <class Rec, class Less>
void SortPart(Rec *p, size_t n, uint32_t tMin, int nShift, Less &less, RecordVector<Rec> &vScratch)
{
    if (n <= SMALL_PART || nShift < 0) {
        SortWhole(p, n, less);
        return;
    }
    if (n <= SCRATCH_PART) {
        SortPartByDigits(p, n, less, vScratch);
        return;
    }
    size_t atBegin[257];
    SplitByte(p, n, tMin, nShift, atBegin);
    for (unsigned d = 0; d < 256; ++d)
        if (atBegin[d + 1] - atBegin[d] > 1)
            SortPart(p + atBegin[d], atBegin[d + 1] - atBegin[d], tMin, nShift - 8, less, vScratch);
}

// A whole range of records, its mass spread taken from the records.
template <class Rec, class Less>
void SortRange(Rec *p, size_t n, Less &less, RecordVector<Rec> &vScratch)
{
    if (n <= SMALL_PART) {
        SortWhole(p, n, less);
        return;
    }
    if (n <= SCRATCH_PART) {
        SortPartByDigits(p, n, less, vScratch);
        return;
    }
    uint32_t tMin;
    const int nBits = MassSpread(p, n, tMin);
    SortPart(p, n, tMin, nBits ? std::max(nBits - 8, 0) : -1, less, vScratch);
}

// Runs fnPart(first, end) over parts [0, tParts) on tThreads threads (the
// calling thread takes the last share), each share about the same number of
// records; atBegin[k] is where part k starts, atBegin[tParts] the end.
template <class Starts, class Fn>
void ShareParts(const Starts &atBegin, size_t tParts, unsigned tThreads, Fn fnPart)
{
    const size_t n = atBegin[tParts];
    CThreadGroup threads;
    size_t kFirst = 0;
    for (unsigned t = 1; t < tThreads && kFirst < tParts; ++t) {
        size_t kEnd = kFirst;
        while (kEnd < tParts && atBegin[kEnd] < n * t / tThreads)
            ++kEnd;
        if (!threads.Start([&fnPart, kFirst, kEnd] { fnPart(kFirst, kEnd); }))
            break; // the calling thread takes this share too
        kFirst = kEnd;
    }
    fnPart(kFirst, tParts);
    threads.Join();
}

} // namespace masssort

// Sorts records that are already grouped by mass (every record of bin k
// lighter than every record of bin k + 1; vtStarts holds each bin's start,
// then the end): each bin alone, the bins shared among tThreads threads.
template <class Vec, class Less>
void SortMassBins(Vec &vRec, const std::vector<size_t> &vtStarts, Less less, unsigned tThreads = 1)
{
    using Rec = typename Vec::value_type;
    if (vtStarts.size() < 2)
        return;
    auto fnBins = [&](size_t kFirst, size_t kEnd) {
        Less lessCopy = less;
        RecordVector<Rec> vScratch;
        for (size_t k = kFirst; k < kEnd; ++k)
            masssort::SortRange(vRec.data() + vtStarts[k], vtStarts[k + 1] - vtStarts[k], lessCopy, vScratch);
    };
    if (tThreads <= 1)
        fnBins(0, vtStarts.size() - 1);
    else
        masssort::ShareParts(vtStarts, vtStarts.size() - 1, tThreads, fnBins);
}

// Sorts bins (as SortMassBins) just ahead of a consumer that reads them in
// order: Ready(i) returns once the bin holding record i is sorted, and the end
// of that bin. The consumer's thread sorts the next unclaimed bins itself while
// it would wait, so it reads each bin while the sort left it in the cache;
// tWorkers more threads sort ahead of it. A sorting failure is rethrown by Ready.
//
//   bins       [ 0 | 1 | 2 | 3 | 4 | 5 | ... ]
//   claimed     ---------------->             the next bin to claim
//   consumer    --> Ready(start of bin 2)     waits for bin 2 (or sorts it)
template <class Rec, class Less>
class CBinSortAhead {
public:
    // vRec (any vector of Rec) must keep its size and place while this sorts it.
    template <class Vec>
    CBinSortAhead(Vec &vRec, const std::vector<size_t> &vtStarts, Less less, unsigned tWorkers)
        : m_pRec(vRec.data()), m_tRecords(vRec.size()), m_vtStarts(vtStarts), m_less(less), m_tBins(vtStarts.empty() ? 0 : vtStarts.size() - 1),
          m_pDone(new std::atomic<bool>[m_tBins])
    {
        for (size_t k = 0; k < m_tBins; ++k)
            m_pDone[k].store(false, std::memory_order_relaxed);
        for (unsigned t = 0; t < tWorkers; ++t)
            m_threads.Start([this] {
                try {
                    Less less = m_less;
                    RecordVector<Rec> vScratch;
                    while (_SortNext(less, vScratch)) {
                    }
                } catch (...) {
                    std::lock_guard<std::mutex> lock(m_mtxFailure);
                    m_pFailure = std::current_exception();
                    m_bFailed.store(true);
                }
            });
    }
    CBinSortAhead(const CBinSortAhead &) = delete;
    CBinSortAhead &operator=(const CBinSortAhead &) = delete;
    ~CBinSortAhead()
    {
        m_tNext.store(m_tBins); // nothing more is claimed
        m_threads.Join();
    }

    size_t Ready(size_t i)
    {
        if (m_tBins == 0)
            return m_tRecords;
        while (m_kUse + 1 < m_tBins && m_vtStarts[m_kUse + 1] <= i)
            ++m_kUse;
        while (!m_pDone[m_kUse].load(std::memory_order_acquire)) {
            if (m_bFailed.load()) {
                std::lock_guard<std::mutex> lock(m_mtxFailure);
                std::rethrow_exception(m_pFailure);
            }
            if (!_SortNext(m_less, m_vScratch))
                std::this_thread::yield(); // the bin is being sorted by another thread
        }
        return m_vtStarts[m_kUse + 1];
    }

private:
    // Claims the next bin and sorts it; false when none is left.
    bool _SortNext(Less &less, RecordVector<Rec> &vScratch)
    {
        const size_t k = m_tNext.fetch_add(1);
        if (k >= m_tBins)
            return false;
        masssort::SortRange(m_pRec + m_vtStarts[k], m_vtStarts[k + 1] - m_vtStarts[k], less, vScratch);
        m_pDone[k].store(true, std::memory_order_release);
        return true;
    }

    Rec *const m_pRec;
    const size_t m_tRecords;
    const std::vector<size_t> &m_vtStarts;
    Less m_less;
    const size_t m_tBins;
    std::unique_ptr<std::atomic<bool>[]> m_pDone;
    std::atomic<size_t> m_tNext{0};
    size_t m_kUse = 0;
    RecordVector<Rec> m_vScratch;
    std::atomic<bool> m_bFailed{false};
    std::mutex m_mtxFailure;
    std::exception_ptr m_pFailure;
    CThreadGroup m_threads; // none at all: the reader sorts every bin itself
};

template <class Vec, class Less>
void SortByMass(Vec &vRec, Less less, unsigned tThreads = 1)
{
    using Rec = typename Vec::value_type;
    Rec *p = vRec.data();
    const size_t n = vRec.size();
    if (tThreads <= 1 || n <= masssort::SCRATCH_PART) {
        RecordVector<Rec> vScratch;
        masssort::SortRange(p, n, less, vScratch);
        return;
    }
    uint32_t tMin;
    const int nBits = masssort::MassSpread(p, n, tMin);
    if (nBits == 0) { // one mass: the comparator's tie-breaks alone
        masssort::SortWhole(p, n, less);
        return;
    }
    // First split here, then the parts on the threads, about the same number of records each.
    const int nShift = std::max(nBits - 8, 0);
    size_t atBegin[257];
    masssort::SplitByte(p, n, tMin, nShift, atBegin);
    auto fnParts = [&, p](size_t dFirst, size_t dEnd) {
        Less lessCopy = less;
        RecordVector<Rec> vScratch;
        for (size_t d = dFirst; d < dEnd; ++d)
            if (atBegin[d + 1] - atBegin[d] > 1)
                masssort::SortPart(p + atBegin[d], atBegin[d + 1] - atBegin[d], tMin, nShift - 8, lessCopy, vScratch);
    };
    masssort::ShareParts(atBegin, 256, tThreads, fnParts);
}

} // namespace PeptideIndex

#endif
