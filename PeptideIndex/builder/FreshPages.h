#ifndef PEPTIDEINDEX_FRESHPAGES_H
#define PEPTIDEINDEX_FRESHPAGES_H

// Fresh memory for the record buffers: on virtual machines a page touched for the
// first time is costly, so with threads a large buffer is faulted in on all of
// them at once. Plain pages: 2-MB pages were no faster at the median and at times
// many times slower to fault in (a whole huge page backed by the host at once).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace PeptideIndex {

// Faults the pages of [p, p + tBytes) in on tThreads threads at once (a hint:
// nothing changes where it is refused).
inline void PrefaultOnThreads(void *p, size_t tBytes, unsigned tThreads)
{
    const uintptr_t PAGE = 4096;
    const uintptr_t tBegin = (reinterpret_cast<uintptr_t>(p) + PAGE - 1) & ~(PAGE - 1);
    const uintptr_t tEnd = (reinterpret_cast<uintptr_t>(p) + tBytes) & ~(PAGE - 1);
    if (tThreads < 2 || tEnd <= tBegin)
        return;
    const uintptr_t tShare = ((tEnd - tBegin) / tThreads + PAGE - 1) & ~(PAGE - 1);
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
