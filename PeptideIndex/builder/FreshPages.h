#ifndef PEPTIDEINDEX_FRESHPAGES_H
#define PEPTIDEINDEX_FRESHPAGES_H

// Fresh memory for the record buffers: on virtual machines a page touched for the
// first time is costly, so a large buffer is faulted in by one call per thread
// (one call on one thread: 85 MB in 0.15-0.19 s against 0.26-0.34 s page by page).
// The buffers ask for 2-MB pages (NoInitAllocator.h): faulting one in at times
// waits for the host, but 4-KB pages pay the host later, at the first store.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

#include <peptideindex/builder/ThreadGroup.h>

namespace PeptideIndex {

// Faults the pages of [p, p + tBytes) in on tThreads threads at once, or with
// one call for one thread (a hint: where the kernel refuses it, the pages are
// faulted in one by one when first written, as without it).
inline void PrefaultOnThreads(void *p, size_t tBytes, unsigned tThreads)
{
    const uintptr_t PAGE = 4096;
    const uintptr_t tBegin = (reinterpret_cast<uintptr_t>(p) + PAGE - 1) & ~(PAGE - 1);
    const uintptr_t tEnd = (reinterpret_cast<uintptr_t>(p) + tBytes) & ~(PAGE - 1);
    if (tEnd <= tBegin)
        return;
    if (tThreads < 2) {
        madvise(reinterpret_cast<void *>(tBegin), tEnd - tBegin, MADV_POPULATE_WRITE);
        return;
    }
    const uintptr_t tShare = ((tEnd - tBegin) / tThreads + PAGE - 1) & ~(PAGE - 1);
    CThreadGroup threads; // a share whose thread is refused faults in as it is written
    for (uintptr_t t = tBegin; t < tEnd; t += tShare)
        threads.Start([t, tEnd, tShare] {
            madvise(reinterpret_cast<void *>(t), std::min(tShare, tEnd - t), MADV_POPULATE_WRITE);
        });
}

} // namespace PeptideIndex

#endif
