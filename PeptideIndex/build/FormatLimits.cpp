/*
 * Sets what a counting pass found beside the most the index format can hold, and words the message
 * when a figure is too large. CheckFormatLimits returns the four pairs in enum order, crossed or
 * not; the caller tests Crossed() on each and passes a crossed one to DescribeCrossedLimit.
 */
#include "FormatLimits.h"

namespace PeptideIndex {

std::vector<CFormatLimit> CheckFormatLimits(const CFormatFigures &stFigures, const CFormatMaxima &stMaxima)
{
    // The list figure is a worst case in 64-bit arithmetic: at 8 bytes per peptide, a largest
    // range of 536,870,911 peptides gives 4,294,967,288 bytes and stays within the default
    // maximum, while one peptide more gives 4,294,967,296 and crosses it.
    return {
        {EFormatLimit::ResidueSpace, stFigures.lResidueSpace, stMaxima.lResidueSpace},
        {EFormatLimit::Peptides, stFigures.lPeptides, stMaxima.lPeptides},
        {EFormatLimit::ListBytes, stFigures.lLargestRange * LIST_BYTES_PER_PEPTIDE, stMaxima.lListBytes},
        {EFormatLimit::Ranges, stFigures.lRanges, stMaxima.lRanges},
    };
}

const char *FormatLimitName(EFormatLimit eLimit)
{
    switch (eLimit) {
    case EFormatLimit::ResidueSpace:
        return "residue_space";
    case EFormatLimit::Peptides:
        return "peptides";
    case EFormatLimit::ListBytes:
        return "list_bytes";
    case EFormatLimit::Ranges:
        return "ranges";
    }
    return "?";
}

// Does not test Crossed() itself, so the wording holds only for a limit that was crossed.
std::string DescribeCrossedLimit(const CFormatLimit &stLimit)
{
    const std::string strFigure = std::to_string(stLimit.lFigure), strMax = std::to_string(stLimit.lMaximum);
    switch (stLimit.eLimit) {
    case EFormatLimit::ResidueSpace:
        return "the database's residue space holds " + strFigure + " bytes, more than the " + strMax +
               " that 32-bit peptide positions reach; split the database into parts and index each";
    case EFormatLimit::Peptides:
        return "the build would generate " + strFigure + " peptides, more than the " + strMax +
               " that 32-bit peptide identifiers and counts hold; split the database or narrow the window "
               "(--max-len, --missed, --min-mass/--max-mass, a specific cleave way)";
    case EFormatLimit::ListBytes:
        return "the protein lists of one mass range could reach " + strFigure + " bytes, more than the " + strMax +
               " that 32-bit list offsets address; use more ranges (a smaller --memory), or narrow the window";
    case EFormatLimit::Ranges:
        return "the build needs " + strFigure + " mass ranges, more than the " + strMax +
               " an index can number; raise --memory, or narrow the window";
    }
    return "";
}

} // namespace PeptideIndex
