#ifndef SUITETEST_TAGRECORDS_H
#define SUITETEST_TAGRECORDS_H

// Random tag-flow records for sort and layout tests: masses tMinMass + [0,
// tSpread) (all tMinMass when tSpread is 0), few tags and proteins so that
// many records tie on mass and tag, and the record's index as its position
// (every record told apart). Needs libCleaveBase's record types.

#include <peptideindex/format/PeptideIndex.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace suitetest {

inline std::vector<PeptideIndex::_PEP_INFO_EX_TAG> TagRecords(size_t n, uint32_t tMinMass, uint32_t tSpread,
                                                              std::mt19937 &rng)
{
    std::vector<PeptideIndex::_PEP_INFO_EX_TAG> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i].tMass = tMinMass + (tSpread ? static_cast<uint32_t>(rng() % tSpread) : 0);
        v[i].lfTag = rng() % 3;
        v[i].tProID = static_cast<uint32_t>(rng() % 50);
        v[i].tPos = static_cast<uint32_t>(i);
    }
    return v;
}

} // namespace suitetest

#endif
