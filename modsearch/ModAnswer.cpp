/*
 * Turns the counts and bounds of a CModAnswer into single lines for a person, one on masses the
 * index does not reach and one on forms the cap left out, each empty when there is nothing to
 * tell.
 */
#include <peptideindex/modsearch/ModAnswer.h>

#include <peptideindex/common/MassUnit.h>

#include <cstdio>

namespace ModSearch {

namespace {
double Da(int64_t t) { return static_cast<double>(t) / proteomics_sdk::MASS_MULTIPLIER; }
} // namespace

std::string CModAnswer::UncoveredLine() const
{
    if (Covered())
        return "";
    std::string strNeed;
    char buf[96];
    // The need bounds start out equal to the index bounds, so a side that was never exceeded fails
    // this strict comparison and is not mentioned.
    if (tNeedLow < static_cast<int64_t>(tIndexLow)) {
        std::snprintf(buf, sizeof buf, "down to %.5f Da", Da(tNeedLow));
        strNeed += buf;
    }
    if (tNeedHigh > static_cast<int64_t>(tIndexHigh)) {
        // The joining word appears only if the lower side was written first.
        std::snprintf(buf, sizeof buf, "%sup to %.5f Da", strNeed.empty() ? "" : " and ", Da(tNeedHigh));
        strNeed += buf;
    }
    char szLine[320];
    std::snprintf(szLine, sizeof szLine,
                  "not covered: %u of %u modification combinations need unmodified masses outside the index's "
                  "[%.5f, %.5f] Da (%s); their forms there are not listed",
                  tShort, tCombos, Da(static_cast<int64_t>(tIndexLow)), Da(static_cast<int64_t>(tIndexHigh)),
                  strNeed.c_str());
    return szLine;
}

std::string CModAnswer::CutLine(uint32_t tCap) const
{
    if (tCutForms == 0)
        return "";
    char buf[200];
    std::snprintf(buf, sizeof buf, "%llu form(s) of %u peptide(s) left out by the cap of %u form(s) per peptide",
                  static_cast<unsigned long long>(tCutForms), tCutPeptides, tCap);
    return buf;
}

} // namespace ModSearch
