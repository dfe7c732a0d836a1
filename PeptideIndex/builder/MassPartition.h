#ifndef PEPTIDEINDEX_MASSPARTITION_H
#define PEPTIDEINDEX_MASSPARTITION_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include <peptideindex/common/MassUnit.h>

namespace PeptideIndex {

// How a range that reaches the threshold at bin i is closed; the bound is
// always the start of bin i.
enum class BinCarry {
    // Bin i counts toward the next range. A range closes only when the bins
    // before i hold records, and an empty tail joins the last range, so no
    // range is empty (the main builder fails on an empty range).
    NextRange,
    // The count restarts at zero after bin i (the single-file builder, which
    // tolerates empty ranges).
    Restart,
};

// How the start of a bin becomes a range bound.
enum class BoundRounding {
    Exact,        // min + start / multiplier
    WholeDaltons, // min + the start's whole daltons
};

// One builder's way of cutting its mass window into ranges that fit its
// memory budget, from peptide counts per mass bin.
struct CMassPartition {
    double lfMinMass = 0.0;
    double lfMaxMass = 0.0;
    uint32_t tBinShift = 20;       // a bin spans 2^tBinShift integer mass units
    uint32_t tMultiplier = proteomics_sdk::MASS_MULTIPLIER;
    uint64_t tBudgetBytes = 0;
    uint64_t tRecordBytes = 1;
    uint64_t tSlack = 0; // records kept free below what the budget holds
    BinCarry eCarry = BinCarry::NextRange;
    BoundRounding eRounding = BoundRounding::Exact;
};

// Records a range may count before it is closed: what the budget holds less
// the slack, and 0 (a range per filled bin) for a budget below one record.
uint64_t PartitionThreshold(const CMassPartition &rule);

// Range bounds, lfMinMass first and lfMaxMass last: the whole window when
// every counted record fits the budget at once.
std::vector<double> PartitionMassBins(const std::vector<uint32_t> &vtPepNum, const CMassPartition &rule);

} // namespace PeptideIndex

#endif
