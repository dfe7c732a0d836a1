#ifndef PROTEOMICS_SDK_HUGEPAGES_H
#define PROTEOMICS_SDK_HUGEPAGES_H

// Anonymous memory on 2-MB bounds with the huge-page hint, for large buffers
// filled once: on virtual machines the first store to each fresh 4-KB page
// costs microseconds (the host backs the page then); a 2-MB page pays that
// once. A hint only: where it is refused, the pages are plain.

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace proteomics_sdk {

constexpr size_t HUGE_PAGE_SIZE = size_t(2) << 20;

inline size_t HugePageRound(size_t tBytes) { return (tBytes + HUGE_PAGE_SIZE - 1) & ~(HUGE_PAGE_SIZE - 1); }

// HugePageRound(tBytes) bytes from a 2-MB bound; null when the system refuses.
inline void *MapHugePages(size_t tBytes)
{
    const size_t tSize = HugePageRound(tBytes);
    // Mapped 2 MB more than needed, the ends cut off.
    void *p = mmap(nullptr, tSize + HUGE_PAGE_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t tMap = reinterpret_cast<uintptr_t>(p);
    const uintptr_t tAt = (tMap + HUGE_PAGE_SIZE - 1) & ~uintptr_t(HUGE_PAGE_SIZE - 1);
    if (tAt > tMap)
        munmap(p, tAt - tMap);
    if (tMap + HUGE_PAGE_SIZE > tAt)
        munmap(reinterpret_cast<void *>(tAt + tSize), tMap + HUGE_PAGE_SIZE - tAt);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(tAt), tSize, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(tAt);
}

// Gives back what MapHugePages(tBytes) returned.
inline void UnmapHugePages(void *p, size_t tBytes) { munmap(p, HugePageRound(tBytes)); }

} // namespace proteomics_sdk

#endif
