#ifndef PEPTIDEINDEX_HUGEPAGES_H
#define PEPTIDEINDEX_HUGEPAGES_H

// Fresh memory for the record buffers: on virtual machines a page touched for
// the first time is costly, so large buffers ask for 2-MB pages and are faulted
// in on several threads. Both are hints: nothing changes where they are refused.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace PeptideIndex {

// The whole 2-MB pages inside [p, p + tBytes), as [tBegin, tEnd) (empty: none).
inline void HugePageSpan(const void *p, size_t tBytes, uintptr_t &tBegin, uintptr_t &tEnd)
{
    const uintptr_t HUGE = uintptr_t(2) << 20;
    tBegin = (reinterpret_cast<uintptr_t>(p) + HUGE - 1) & ~(HUGE - 1);
    tEnd = (reinterpret_cast<uintptr_t>(p) + tBytes) & ~(HUGE - 1);
}

// Large record buffers in 2-MB pages where the system offers them: a fault per
// 2 MB instead of per 4 KB (a hint; nothing changes where it is refused).
inline void AskHugePages(void *p, size_t tBytes)
{
    uintptr_t tBegin, tEnd;
    HugePageSpan(p, tBytes, tBegin, tEnd);
    if (tEnd > tBegin)
        madvise(reinterpret_cast<void *>(tBegin), tEnd - tBegin, MADV_HUGEPAGE);
}

// Faults the pages of [p, p + tBytes) in on tThreads threads at once: fresh
// memory is zeroed by the system page by page, which on one thread can take a
// large part of a range's generation (a hint; nothing changes where it is refused).
inline void PrefaultOnThreads(void *p, size_t tBytes, unsigned tThreads)
{
    uintptr_t tBegin, tEnd;
    HugePageSpan(p, tBytes, tBegin, tEnd);
    if (tThreads < 2 || tEnd <= tBegin)
        return;
    const uintptr_t HUGE = uintptr_t(2) << 20;
    const uintptr_t tShare = ((tEnd - tBegin) / tThreads + HUGE - 1) & ~(HUGE - 1);
    std::vector<std::thread> vThreads;
    for (uintptr_t t = tBegin; t < tEnd; t += tShare)
        vThreads.emplace_back([t, tEnd, tShare] {
            madvise(reinterpret_cast<void *>(t), std::min(tShare, tEnd - t), MADV_POPULATE_WRITE);
        });
    for (std::thread &th : vThreads)
        th.join();
}

} // namespace PeptideIndex

#endif
