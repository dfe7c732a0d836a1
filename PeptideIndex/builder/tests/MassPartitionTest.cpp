// The mass partition alone: counts per bin in, range bounds out, no files.
#include <peptideindex/builder/MassPartition.h>

#include <gtest/gtest.h>

#include <vector>

using PeptideIndex::BinCarry;
using PeptideIndex::BoundRounding;
using PeptideIndex::CMassPartition;
using PeptideIndex::PartitionMassBins;
using PeptideIndex::PartitionThreshold;

namespace {

// Bins one dalton wide from 100 Da, one byte per record: a bound of 100 + i
// is the start of bin i, and the budget counts records.
CMassPartition Rule(BinCarry eCarry, uint64_t tBudget, uint64_t tSlack)
{
    CMassPartition rule;
    rule.lfMinMass = 100.0;
    rule.lfMaxMass = 200.0;
    rule.tBinShift = 0;
    rule.tMultiplier = 1;
    rule.tBudgetBytes = tBudget;
    rule.tRecordBytes = 1;
    rule.tSlack = tSlack;
    rule.eCarry = eCarry;
    return rule;
}

struct CCase {
    const char *szName;
    std::vector<uint32_t> vtCounts;
    CMassPartition rule;
    std::vector<double> vdfWant;
};

} // namespace

TEST(MassPartition, BoundsFromCounts)
{
    const BinCarry NEXT = BinCarry::NextRange, RESTART = BinCarry::Restart;
    const CCase cases[] = {
        // The main builder: budget less one record, the filling bin opens the next range.
        {"everything fits: one range", {2, 0, 3}, Rule(NEXT, 5, 1), {100, 200}},
        {"total equal to the budget still fits", {1, 1}, Rule(NEXT, 2, 1), {100, 200}},
        {"a range per filled bin after the first", {2, 3, 1}, Rule(NEXT, 2, 1), {100, 101, 102, 200}},
        {"leading empty bins make no range", {0, 0, 2, 3}, Rule(NEXT, 2, 1), {100, 103, 200}},
        {"a run of empty bins joins the next range", {3, 0, 0, 0, 2}, Rule(NEXT, 3, 1), {100, 101, 200}},
        {"an empty tail joins the last range", {2, 3, 0, 0}, Rule(NEXT, 2, 1), {100, 101, 200}},
        // The single-file builder: the whole budget, the count restarts after the filling bin.
        {"restart: the filling bin's bound, none repeated", {2, 3, 1}, Rule(RESTART, 2, 0), {100, 101, 200}},
        {"restart: empty ranges are kept", {1, 0, 0, 0}, Rule(RESTART, 0, 0), {100, 101, 102, 103, 200}},
    };
    for (const CCase &c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(PartitionMassBins(c.vtCounts, c.rule), c.vdfWant);
    }
}

TEST(MassPartition, BudgetBelowOneRecordClosesARangePerFilledBin)
{
    // 20-byte records under a 10-byte budget: the threshold is 0 records, not
    // a wrapped "capacity - 1" that lets one range take everything.
    CMassPartition rule = Rule(BinCarry::NextRange, 10, 1);
    rule.tRecordBytes = 20;
    EXPECT_EQ(PartitionThreshold(rule), 0u);
    const std::vector<uint32_t> vtCounts = {1, 0, 2, 0, 0, 1};
    const std::vector<double> vdfWant = {100, 101, 103, 200};
    EXPECT_EQ(PartitionMassBins(vtCounts, rule), vdfWant);
    // A budget of exactly one record cuts the same way.
    rule.tBudgetBytes = 20;
    EXPECT_EQ(PartitionMassBins(vtCounts, rule), vdfWant);
}

TEST(MassPartition, ThresholdIsWhatTheBudgetHoldsLessTheSlack)
{
    struct {
        uint64_t tBudget, tRecord, tSlack, tWant;
    } const cases[] = {
        {100, 20, 1, 4}, {100, 20, 0, 5}, {39, 20, 1, 0}, {19, 20, 1, 0}, {19, 20, 0, 0}, {0, 20, 1, 0},
        {536870912, 32, 1, 16777215},
    };
    for (const auto &c : cases) {
        CMassPartition rule;
        rule.tBudgetBytes = c.tBudget;
        rule.tRecordBytes = c.tRecord;
        rule.tSlack = c.tSlack;
        EXPECT_EQ(PartitionThreshold(rule), c.tWant) << c.tBudget << " / " << c.tRecord << " - " << c.tSlack;
    }
}

TEST(MassPartition, RoundingOfBinStarts)
{
    // Real bins: 2^20 units of 10^-5 Da, 10.48576 Da each.
    CMassPartition rule;
    rule.lfMinMass = 400.0;
    rule.lfMaxMass = 10000.0;
    rule.tBudgetBytes = 5;
    rule.tRecordBytes = 1;
    const std::vector<uint32_t> vtCounts = {0, 5, 0, 5};

    rule.eCarry = BinCarry::Restart;
    rule.eRounding = BoundRounding::WholeDaltons;
    EXPECT_EQ(PartitionMassBins(vtCounts, rule), (std::vector<double>{400, 410, 431, 10000}));

    rule.eCarry = BinCarry::NextRange;
    rule.tSlack = 1;
    rule.eRounding = BoundRounding::Exact;
    const std::vector<double> vdf = PartitionMassBins(vtCounts, rule);
    ASSERT_EQ(vdf.size(), 3u);
    EXPECT_EQ(vdf[1], 400.0 + 2 * 1048576.0 / 100000); // 420.97152: the empty bin 2 closes the first range
    EXPECT_EQ(vdf.back(), 10000.0);
}
