/*
 * Cuts a mass window into ranges by summing peptide counts bin by bin until the sum reaches a
 * threshold derived from the memory budget.
 */
#include <peptideindex/builder/MassPartition.h>

namespace PeptideIndex {

uint64_t PartitionThreshold(const CMassPartition &rule)
{
    const uint64_t tCapacity = rule.tRecordBytes ? rule.tBudgetBytes / rule.tRecordBytes : UINT64_MAX;
    return tCapacity > rule.tSlack ? tCapacity - rule.tSlack : 0;
}

std::vector<double> PartitionMassBins(const std::vector<uint32_t> &vtPepNum, const CMassPartition &rule)
{
    uint64_t tTotal = 0;
    for (uint32_t t : vtPepNum)
        tTotal += t;
    // The slack plays no part here: it lowers only the threshold used once a split is needed.
    if (tTotal * rule.tRecordBytes <= rule.tBudgetBytes)
        return {rule.lfMinMass, rule.lfMaxMass};

    const uint64_t tThreshold = PartitionThreshold(rule);
    auto fnBound = [&](uint64_t i) {
        const uint64_t tStart = i << rule.tBinShift;
        if (rule.eRounding == BoundRounding::WholeDaltons)
            return rule.lfMinMass + static_cast<double>(tStart / rule.tMultiplier);
        return rule.lfMinMass + static_cast<double>(tStart) / rule.tMultiplier;
    };
    std::vector<double> vdfBound{rule.lfMinMass};
    auto fnPush = [&](double lfBound) {
        // Whole-dalton rounding can give neighbouring bins the same bound, which would make a
        // zero-width range.
        if (vdfBound.back() != lfBound)
            vdfBound.push_back(lfBound);
    };
    uint64_t tSum = 0;
    for (size_t i = 0; i < vtPepNum.size(); ++i) {
        tSum += vtPepNum[i];
        if (tSum < tThreshold)
            continue;
        if (rule.eCarry == BinCarry::Restart) {
            fnPush(fnBound(i));
            tSum = 0;
        } else if (tSum != vtPepNum[i]) {
            // With threshold 100 and counts 60, 50, the sum 110 closes the range before bin 1, and
            // 50 carries over.
            fnPush(fnBound(i));
            tSum = vtPepNum[i];
        }
    }
    // Counts 150, 0 with threshold 100 open a range at bin 1 that stays empty, so its bound
    // becomes the window's end.
    if (rule.eCarry == BinCarry::NextRange && tSum == 0 && vdfBound.size() > 1)
        vdfBound.back() = rule.lfMaxMass;
    else
        fnPush(rule.lfMaxMass);
    return vdfBound;
}

} // namespace PeptideIndex
