#ifndef PEPTIDEINDEX_BUILDMODES_H
#define PEPTIDEINDEX_BUILDMODES_H

// The main builder's modes by name. Its public calls take plain integers
// (SetCleaveWay, nDatFlow); they become these once, at the builder's entry.

#include <cstdint>

namespace PeptideIndex {

// SetCleaveWay: 0, 1, 2.
enum class CleaveWay { Specific, Semi, Non };

// nDatFlow: 0 sequence identity, lists written in batches; 1 tag identity (no
// sequence reads); anything else sequence identity, lists written one by one.
enum class BuildFlow { Sequence, Tag, OneByOne };

struct CBuildModes {
    CleaveWay eWay = CleaveWay::Specific;
    BuildFlow eFlow = BuildFlow::Sequence;
};

inline CleaveWay ToCleaveWay(uint32_t tCleaveWay)
{
    return tCleaveWay == 0 ? CleaveWay::Specific : tCleaveWay == 1 ? CleaveWay::Semi : CleaveWay::Non;
}

inline BuildFlow ToBuildFlow(int nDatFlow)
{
    return nDatFlow == 0 ? BuildFlow::Sequence : nDatFlow == 1 ? BuildFlow::Tag : BuildFlow::OneByOne;
}

// Non-specific digestion yields tagged records only, so only the tag flow builds it.
inline bool IsBuildable(const CBuildModes &modes)
{
    return modes.eWay != CleaveWay::Non || modes.eFlow == BuildFlow::Tag;
}

} // namespace PeptideIndex

#endif
