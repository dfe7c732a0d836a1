// The query-file reader on a fuzzed file. What it read must survive a write
// and a second read unchanged.
#include "FuzzSupport.h"
#include "pquery.h"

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
    return 0;
}
