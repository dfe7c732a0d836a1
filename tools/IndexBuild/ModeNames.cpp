/*
 * Holds one table per mode type and answers lookups in both directions: from a command-line word
 * to a mode, and from a mode to its word, title or number. A new mode needs a row here, or it is
 * taken for the first one.
 */
#include <peptideindex/tools/IndexBuild/ModeNames.h>

using PeptideIndex::BuildFlow;
using PeptideIndex::CleaveWay;

namespace {

struct CWayName {
    CleaveWay eWay;
    // The option is what the user types, the title what the summary shows; they differ for semi
    // and non.
    const char *szOption, *szTitle;
    uint32_t tNumber;
};
const CWayName kWays[] = {{CleaveWay::Specific, "specific", "specific", 0},
                          {CleaveWay::Semi, "semi", "semi-specific", 1},
                          {CleaveWay::Non, "non", "non-specific", 2}};

struct CFlowName {
    BuildFlow eFlow;
    const char *szName;
    int nNumber;
};
const CFlowName kFlows[] = {
    {BuildFlow::Sequence, "sequence", 0}, {BuildFlow::Tag, "tag", 1}, {BuildFlow::OneByOne, "one-by-one", 2}};

const CWayName &Way(CleaveWay eWay)
{
    for (const CWayName &w : kWays)
        if (w.eWay == eWay)
            return w;
    // A value without a row falls back to the first row, so that row's position matters.
    return kWays[0];
}

const CFlowName &Flow(BuildFlow eFlow)
{
    for (const CFlowName &f : kFlows)
        if (f.eFlow == eFlow)
            return f;
    return kFlows[0];
}

} // namespace

// The match is exact and on the option word: "semi" is found, "semi-specific" gives nullopt.
std::optional<CleaveWay> CleaveWayByName(const std::string &strName)
{
    for (const CWayName &w : kWays)
        if (strName == w.szOption)
            return w.eWay;
    return std::nullopt;
}

std::optional<BuildFlow> BuildFlowByName(const std::string &strName)
{
    for (const CFlowName &f : kFlows)
        if (strName == f.szName)
            return f.eFlow;
    return std::nullopt;
}

const char *CleaveWayTitle(CleaveWay eWay) { return Way(eWay).szTitle; }
const char *BuildFlowName(BuildFlow eFlow) { return Flow(eFlow).szName; }
uint32_t CleaveWayNumber(CleaveWay eWay) { return Way(eWay).tNumber; }
int BuildFlowNumber(BuildFlow eFlow) { return Flow(eFlow).nNumber; }
