#ifndef PEPTIDEINDEX_RECORDLAYOUT_H
#define PEPTIDEINDEX_RECORDLAYOUT_H

// Where a range's records go while they are generated: each into the part of
// the buffer kept for its integer-mass bin, so the sort starts from bins (and
// never splits the whole buffer) and the bins sort on separate threads.
//
//   counting    per bin of 2^shift mass units: how many records the whole
//               window has (an upper bound for any one range)
//   Plan        the range's bins, each given room for its count
//   Place       records copied into their bin's room; a record without room
//               (a count that did not hold) is kept aside
//   Close       the bins' unfilled room squeezed out; the starts of the bins
//
// A range shares its edge bins with its neighbours, whose records leave room
// unfilled; Close removes it. The low edge bin's room comes last, so that
// usually no record moves:
//
//   buffer      [ lo | lo+1 | ... | hi | hi+1 (mostly unfilled) | lo-1 (mostly unfilled) ]
//   closed      [ lo-1's few records | lo | ... | hi | hi+1's few records ]

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace PeptideIndex {

class CRecordLayout {
public:
    // vtCounts[k] counts records of mass origin + k * 2^tShift and up; the
    // range's records weigh tMinMass..tMaxMass (integer units, both inclusive).
    void Plan(const std::vector<uint32_t> &vtCounts, uint32_t tOrigin, uint32_t tShift, uint32_t tMinMass,
              uint32_t tMaxMass)
    {
        m_tOrigin = tOrigin;
        m_tShift = tShift;
        m_vtBegin.clear();
        m_vtNext.clear();
        m_vtEnd.clear();
        m_tFirst = 0;
        m_tCapacity = 0;
        m_bLowSlack = false;
        if (vtCounts.empty() || tMaxMass < tOrigin)
            return;
        // One bin of slack each side: the range's bounds are rounded differently from its masses.
        const uint32_t tLo = tMinMass > tOrigin ? (tMinMass - tOrigin) >> tShift : 0;
        const size_t tFirst = tLo > 0 ? tLo - 1 : 0;
        const size_t tLast = std::min<size_t>(vtCounts.size() - 1, (size_t((tMaxMass - tOrigin) >> tShift)) + 1);
        m_tFirst = tFirst;
        m_bLowSlack = tFirst < tLo && tFirst < tLast;
        // The low slack bin (mostly the previous range's records, so mostly unfilled)
        // gets the room at the end: the room left unfilled then lies behind the
        // records and Close need not move them.
        m_vtBegin.resize(tLast - tFirst + 1);
        size_t tAt = 0;
        for (size_t k = m_bLowSlack ? 1 : 0; k < m_vtBegin.size(); ++k) {
            m_vtBegin[k] = tAt;
            tAt += vtCounts[tFirst + k];
        }
        if (m_bLowSlack) {
            m_vtBegin[0] = tAt;
            tAt += vtCounts[tFirst];
        }
        m_tCapacity = tAt;
        m_vtNext = m_vtBegin;
        for (size_t k = 0; k < m_vtBegin.size(); ++k)
            m_vtEnd.push_back(m_vtBegin[k] + vtCounts[tFirst + k]);
    }

    size_t Capacity() const { return m_tCapacity; }

    // Copies records into pBuf (Capacity() records); those without room go to vSpill.
    template <class Rec>
    void Place(Rec *pBuf, const Rec *p, size_t n, std::vector<Rec> &vSpill)
    {
        static_assert(std::is_trivially_copyable<Rec>::value, "records are copied as bytes");
        const size_t tBins = m_vtNext.size();
        for (size_t i = 0; i < n; ++i) {
            const size_t k = size_t((p[i].tMass - m_tOrigin) >> m_tShift) - m_tFirst;
            if (p[i].tMass < m_tOrigin || k >= tBins || m_vtNext[k] == m_vtEnd[k]) {
                vSpill.push_back(p[i]);
                continue;
            }
            std::memcpy(static_cast<void *>(pBuf + m_vtNext[k]++), &p[i], sizeof(Rec));
        }
    }

    // Moves the bins together; returns how many records were placed and gives
    // the bins' starts (and the end) in vtStarts.
    template <class Rec>
    size_t Close(Rec *pBuf, std::vector<size_t> &vtStarts)
    {
        vtStarts.clear();
        if (m_vtBegin.empty()) {
            vtStarts.push_back(0);
            return 0;
        }
        // The low slack bin's records (at the end; seldom any) are set aside first.
        const size_t tLow = m_bLowSlack ? m_vtNext[0] - m_vtBegin[0] : 0;
        std::vector<Rec> vLow(pBuf + m_vtBegin[0], pBuf + m_vtBegin[0] + tLow);
        if (m_bLowSlack)
            vtStarts.push_back(0);
        size_t tTo = 0;
        for (size_t k = m_bLowSlack ? 1 : 0; k < m_vtBegin.size(); ++k) {
            const size_t tFilled = m_vtNext[k] - m_vtBegin[k];
            if (tTo != m_vtBegin[k] && tFilled)
                std::memmove(static_cast<void *>(pBuf + tTo), pBuf + m_vtBegin[k], tFilled * sizeof(Rec));
            vtStarts.push_back(tTo + tLow);
            tTo += tFilled;
        }
        vtStarts.push_back(tTo + tLow);
        if (tLow) {
            std::memmove(static_cast<void *>(pBuf + tLow), pBuf, tTo * sizeof(Rec));
            std::memcpy(static_cast<void *>(pBuf), vLow.data(), tLow * sizeof(Rec));
        }
        return tTo + tLow;
    }

private:
    uint32_t m_tOrigin = 0;
    uint32_t m_tShift = 0;
    size_t m_tFirst = 0;
    size_t m_tCapacity = 0;
    bool m_bLowSlack = false; // bin 0 is the low slack bin, its room at the end
    std::vector<size_t> m_vtBegin, m_vtNext, m_vtEnd; // per bin: its room, next free slot, room's end
};

} // namespace PeptideIndex

#endif
