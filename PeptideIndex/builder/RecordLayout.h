#ifndef PEPTIDEINDEX_RECORDLAYOUT_H
#define PEPTIDEINDEX_RECORDLAYOUT_H

// Where a range's records go while they are generated: each into the part of
// the buffer kept for its integer-mass bin, so the sort starts from bins (and
// never splits the whole buffer) and the bins sort on separate threads.
//
//   counting    per fine bin of 2^shift mass units: how many records the whole
//               window has (an upper bound for any one range)
//   Plan        neighbouring fine bins joined into bins of about tGroup records
//               and at most 2^GROUP_SPAN_BITS mass units (a bin's sort then runs
//               in a core's cache, in two passes), each given room for its count
//   Place       records copied into their bin's room; a record without room
//               (a count that did not hold) is kept aside
//   Close       the bins' unfilled room squeezed out; the starts of the bins
//
// A range shares its edge fine bins with its neighbours, whose records leave
// room unfilled; Close removes it. The low edge fine bin is a bin of its own
// whose room comes last, so that usually no record moves:
//
//   buffer      [ lo.. | .. | ..hi | hi+1 (mostly unfilled) | lo-1 (mostly unfilled) ]
//   closed      [ lo-1's few records | lo.. | .. | ..hi | hi+1's few records ]

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace PeptideIndex {

class CRecordLayout {
public:
    // Records a bin is filled up to (1 MB of index records) unless one fine bin holds more.
    static constexpr size_t GROUP_RECORDS = size_t(1) << 15;
    // Mass units a bin spans at most: its sort needs two counting passes of 9 bits at most.
    static constexpr uint32_t GROUP_SPAN_BITS = 18;

    // vtCounts[k] counts records of mass origin + k * 2^tShift and up; the
    // range's records weigh tMinMass..tMaxMass (integer units, both inclusive).
    void Plan(const std::vector<uint32_t> &vtCounts, uint32_t tOrigin, uint32_t tShift, uint32_t tMinMass,
              uint32_t tMaxMass, size_t tGroup = GROUP_RECORDS)
    {
        m_tOrigin = tOrigin;
        m_tShift = tShift;
        m_vtBinOf.clear();
        m_vtBegin.clear();
        m_vtNext.clear();
        m_vtEnd.clear();
        m_tFirst = 0;
        m_tCapacity = 0;
        m_bLowSlack = false;
        if (vtCounts.empty() || tMaxMass < tOrigin)
            return;
        // One fine bin of slack each side: the range's bounds are rounded differently from its masses.
        const uint32_t tLo = tMinMass > tOrigin ? (tMinMass - tOrigin) >> tShift : 0;
        const size_t tFirst = tLo > 0 ? tLo - 1 : 0;
        const size_t tLast = std::min<size_t>(vtCounts.size() - 1, (size_t((tMaxMass - tOrigin) >> tShift)) + 1);
        m_tFirst = tFirst;
        m_bLowSlack = tFirst < tLo && tFirst < tLast;
        // Fine bins into bins, in mass order; the low slack fine bin alone.
        const size_t tSpan = tShift < GROUP_SPAN_BITS ? size_t(1) << (GROUP_SPAN_BITS - tShift) : 1;
        std::vector<size_t> vtCount;
        size_t tJoined = 0; // fine bins in the last bin
        for (size_t f = tFirst; f <= tLast; ++f) {
            const bool bNew = vtCount.empty() || (m_bLowSlack && f == tFirst + 1) || tJoined == tSpan ||
                              (vtCount.back() > 0 && vtCount.back() + vtCounts[f] > tGroup);
            if (bNew) {
                vtCount.push_back(0);
                tJoined = 0;
            }
            ++tJoined;
            vtCount.back() += vtCounts[f];
            m_vtBinOf.push_back(static_cast<uint32_t>(vtCount.size() - 1));
        }
        // The low slack bin (mostly the previous range's records, so mostly unfilled)
        // gets the room at the end: the room left unfilled then lies behind the
        // records and Close need not move them.
        m_vtBegin.resize(vtCount.size());
        size_t tAt = 0;
        for (size_t k = m_bLowSlack ? 1 : 0; k < m_vtBegin.size(); ++k) {
            m_vtBegin[k] = tAt;
            tAt += vtCount[k];
        }
        if (m_bLowSlack) {
            m_vtBegin[0] = tAt;
            tAt += vtCount[0];
        }
        m_tCapacity = tAt;
        m_vtNext = m_vtBegin;
        for (size_t k = 0; k < m_vtBegin.size(); ++k)
            m_vtEnd.push_back(m_vtBegin[k] + vtCount[k]);
    }

    size_t Capacity() const { return m_tCapacity; }

    // Keeps only records of mass tLo..tHi (both inclusive) from the next Place on.
    void Keep(uint32_t tLo, uint32_t tHi)
    {
        m_tKeepLo = tLo;
        m_tKeepHi = tHi;
    }

    // Cuts a range (masses tMinMass..tMaxMass) into mass windows of at most about
    // tMaxRecords counted records each, at fine-bin bounds; returns the masses that
    // start the second window on (none: one window). A fine bin is never cut.
    static std::vector<uint32_t> PassCuts(const std::vector<uint32_t> &vtCounts, uint32_t tOrigin, uint32_t tShift,
                                          uint32_t tMinMass, uint32_t tMaxMass, size_t tMaxRecords)
    {
        std::vector<uint32_t> vtCuts;
        if (vtCounts.empty() || tMaxMass < tOrigin || tMaxMass < tMinMass)
            return vtCuts;
        const size_t tFirst = tMinMass > tOrigin ? (tMinMass - tOrigin) >> tShift : 0;
        const size_t tLast = std::min<size_t>(vtCounts.size() - 1, (tMaxMass - tOrigin) >> tShift);
        size_t tHeld = 0;
        for (size_t f = tFirst; f <= tLast; ++f) {
            if (f > tFirst && tHeld > 0 && tHeld + vtCounts[f] > tMaxRecords) {
                vtCuts.push_back(tOrigin + static_cast<uint32_t>(f << tShift));
                tHeld = 0;
            }
            tHeld += vtCounts[f];
        }
        return vtCuts;
    }

    // Copies records into pBuf (Capacity() records), as Rec; those without room go to vSpill.
    template <class Rec, class In>
    void Place(Rec *pBuf, const In *p, size_t n, std::vector<In> &vSpill)
    {
        static_assert(std::is_trivially_copyable<Rec>::value, "records are copied as bytes");
        const size_t tFine = m_vtBinOf.size();
        for (size_t i = 0; i < n; ++i) {
            if (p[i].tMass < m_tKeepLo || p[i].tMass > m_tKeepHi) // another pass's records
                continue;
            const size_t f = size_t((p[i].tMass - m_tOrigin) >> m_tShift) - m_tFirst;
            if (p[i].tMass < m_tOrigin || f >= tFine) {
                vSpill.push_back(p[i]);
                continue;
            }
            const uint32_t k = m_vtBinOf[f];
            if (m_vtNext[k] == m_vtEnd[k]) {
                vSpill.push_back(p[i]);
                continue;
            }
            if constexpr (std::is_same<Rec, In>::value)
                pBuf[m_vtNext[k]++] = p[i];
            else
                pBuf[m_vtNext[k]++].Assign(p[i]); // in place: see CTagRecord::Assign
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
    bool m_bLowSlack = false; // bin 0 is the low slack fine bin, its room at the end
    uint32_t m_tKeepLo = 0, m_tKeepHi = UINT32_MAX; // masses Place keeps
    std::vector<uint32_t> m_vtBinOf; // per fine bin from m_tFirst: its bin
    std::vector<size_t> m_vtBegin, m_vtNext, m_vtEnd; // per bin: its room, next free slot, room's end
};

} // namespace PeptideIndex

#endif
