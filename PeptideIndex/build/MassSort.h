#ifndef PEPTIDEINDEX_MASSSORT_H
#define PEPTIDEINDEX_MASSSORT_H

// Sorts index records into index order, mass first: an in-place radix sort on
// the integer mass, eight bits at a time from the top, that hands each part
// small enough to stay in cache to the full comparator. A 256-way split keeps
// its 256 write positions in cache, so the records stream through memory
// instead of jumping around it. The comparators order all records strictly
// (ties end at the position), so the result is exactly what any sort with
// them gives.
//
//   records      [ m=1512 | m=500 | m=1530 | ... ]        generation order
//   split 1      [ 256 parts by the top 8 bits of (mass - min) ]
//   split 2..    each part by the next 8 bits, while it is large
//   small part   std::sort with the comparator (mass, then its tie-breaks)
//
// With tThreads > 1 the parts of the first split are sorted on that many threads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace PeptideIndex {

namespace masssort {

constexpr size_t SMALL_PART = 256;

template <class Rec, class Less>
void SortPart(Rec *p, size_t n, uint32_t tMin, int nShift, Less &less)
{
    if (n <= SMALL_PART || nShift < 0) {
        std::sort(p, p + n, less);
        return;
    }
    auto fnDigit = [&](const Rec &r) { return ((r.tMass - tMin) >> nShift) & 0xFFu; };
    size_t atBegin[257] = {};
    for (size_t i = 0; i < n; ++i)
        ++atBegin[fnDigit(p[i]) + 1];
    for (int d = 0; d < 256; ++d)
        atBegin[d + 1] += atBegin[d];
    size_t atNext[256];
    std::copy(atBegin, atBegin + 256, atNext);
    // In place: each swap puts one record into its part for good.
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
    for (unsigned d = 0; d < 256; ++d)
        if (atBegin[d + 1] - atBegin[d] > 1)
            SortPart(p + atBegin[d], atBegin[d + 1] - atBegin[d], tMin, nShift - 8, less);
}

} // namespace masssort

template <class Rec, class Less>
void SortByMass(std::vector<Rec> &vRec, Less less, unsigned tThreads = 1)
{
    const size_t n = vRec.size();
    if (n <= masssort::SMALL_PART) {
        std::sort(vRec.begin(), vRec.end(), less);
        return;
    }
    uint32_t tMin = UINT32_MAX, tMax = 0;
    for (const Rec &r : vRec) {
        tMin = std::min(tMin, r.tMass);
        tMax = std::max(tMax, r.tMass);
    }
    int nBits = 0;
    while (nBits < 32 && (uint64_t(tMax - tMin) >> nBits) != 0)
        ++nBits;
    const int nShift = std::max(nBits - 8, 0);
    if (tThreads <= 1 || nBits == 0) {
        masssort::SortPart(vRec.data(), n, tMin, nBits ? nShift : -1, less);
        return;
    }
    // First split here, then the parts on the threads, about the same number of records each.
    Rec *p = vRec.data();
    auto fnDigit = [&](const Rec &r) { return ((r.tMass - tMin) >> nShift) & 0xFFu; };
    size_t atBegin[257] = {};
    for (size_t i = 0; i < n; ++i)
        ++atBegin[fnDigit(p[i]) + 1];
    for (int d = 0; d < 256; ++d)
        atBegin[d + 1] += atBegin[d];
    size_t atNext[256];
    std::copy(atBegin, atBegin + 256, atNext);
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
    auto fnParts = [&, p](unsigned dFirst, unsigned dEnd) {
        Less lessCopy = less;
        for (unsigned d = dFirst; d < dEnd; ++d)
            if (atBegin[d + 1] - atBegin[d] > 1)
                masssort::SortPart(p + atBegin[d], atBegin[d + 1] - atBegin[d], tMin, nShift - 8, lessCopy);
    };
    std::vector<std::thread> vThreads;
    unsigned dFirst = 0;
    for (unsigned t = 1; t < tThreads && dFirst < 256; ++t) {
        unsigned dEnd = dFirst;
        while (dEnd < 256 && atBegin[dEnd] < n * t / tThreads)
            ++dEnd;
        vThreads.emplace_back(fnParts, dFirst, dEnd);
        dFirst = dEnd;
    }
    fnParts(dFirst, 256); // the calling thread takes the last share
    for (std::thread &th : vThreads)
        th.join();
}

} // namespace PeptideIndex

#endif
