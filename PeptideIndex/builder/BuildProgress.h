#ifndef PEPTIDEINDEX_BUILDPROGRESS_H
#define PEPTIDEINDEX_BUILDPROGRESS_H

#include <cstddef>
#include <functional>

namespace PeptideIndex {

// What a build is doing, for programs that show progress: counting peptides
// per mass bin over all proteins, then for each range generating (proteins),
// sorting, and collapsing and writing (peptides). Reported between pieces of
// work, about every few thousand items; a build without a callback pays nothing.
// Where a range's records lie in mass bins, each bin is sorted just before it is
// collapsed: sorting then ends at once and its time counts in collapsing.
enum class EBuildPhase { Count, Generate, Sort, Write };

struct CBuildProgress {
    EBuildPhase ePhase = EBuildPhase::Count;
    size_t tRange = 0, tRangeNum = 0; // range being built (from 0) and their number; 0 of 0 while counting
    size_t tDone = 0, tTotal = 0;     // proteins or peptides of this phase
    size_t tDistinct = 0;             // collapsing: distinct peptides written so far
};

using BuildProgressFn = std::function<void(const CBuildProgress &)>;

} // namespace PeptideIndex

#endif
