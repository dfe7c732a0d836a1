// The query-file reader on a fuzzed file. What it read must survive a write
// and a second read unchanged. IndexPeek's check of the same file refuses it
// with a message or gives values a run can act on.
#include "FuzzSupport.h"
#include <peptideindex/IndexPeek/QueryCheck.h>
#include <peptideindex/IndexPeek/QueryError.h>
#include <peptideindex/IndexPeek/pquery.h>

#include <climits>
#include <stdexcept>
#include <tuple>

namespace {

auto Fields(const _PQUERY &st)
{
    return std::tie(st.strResult, st.strMetaName, st.strPath, st.strSubString, st.tMinMass, st.tMaxMass, st.tMinLen,
                    st.tMaxLen, st.tMissCleaveSites, st.tShowMass, st.tShowSQ, st.tShowLen, st.tShowMissCleaveSites,
                    st.tShowPep2Pro, st.tShowSQEX, st.tPepMap, st.tProMap);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    const std::string strPath = fuzz::CScratch::Dir() + "task.pquery";
    const std::string strCopy = fuzz::CScratch::Dir() + "copy.pquery";
    fuzz::WriteFile(strPath, pData, tSize);
    CPQuery query;
    try {
        query.ReadPQuery(strPath);
    } catch (const std::runtime_error &) {
        return 0;
    }
    if (!fuzz::CheckAnswers())
        return 0;
    const _PQUERY stFirst = query.GetPQuery();
    query.WritePQuery(strCopy);
    CPQuery again;
    again.ReadPQuery(strCopy);
    if (Fields(again.GetPQuery()) != Fields(stFirst))
        fuzz::WrongAnswer("a query read, written and read again changed");

    _PQUERY stChecked = stFirst;
    try {
        CQueryCheck(strPath).Apply(stChecked);
    } catch (const CQueryError &) {
        return 0;
    }
    if (stChecked.tMinMass > stChecked.tMaxMass)
        fuzz::WrongAnswer("a checked query has min_mass above max_mass");
    if (stChecked.strPath.empty() || stChecked.strPath.back() != '/' || stChecked.strMetaName.empty() ||
        stChecked.strResult.empty())
        fuzz::WrongAnswer("a checked query lacks its path, meta name or result name");
    // A whole number that fits an int reads as atoi read it.
    for (auto [tChecked, tRead] : {std::pair{stChecked.tMinMass, stFirst.tMinMass},
                                   std::pair{stChecked.tMaxMass, stFirst.tMaxMass},
                                   std::pair{stChecked.tShowMass, stFirst.tShowMass},
                                   std::pair{stChecked.tProMap, stFirst.tProMap}})
        if (tChecked <= INT_MAX && tChecked != tRead)
            fuzz::WrongAnswer("a checked number differs from the one read");
    return 0;
}
