#ifndef PEPTIDEINDEX_FORMATLIMITS_H
#define PEPTIDEINDEX_FORMATLIMITS_H

#include <cstdint>
#include <string>
#include <vector>

namespace PeptideIndex {

// The limits of the index format a build can reach: record positions in the
// residue space, peptide identifiers (and the meta file's counts), protein-list
// offsets within a range and range numbers. A build is refused at its counting
// pass before it would write a wrapped number.
enum class EFormatLimit { ResidueSpace, Peptides, ListBytes, Ranges };

struct CFormatMaxima {
    uint64_t lResidueSpace = uint64_t(UINT32_MAX) + 1; // positions are 32-bit
    uint64_t lPeptides = UINT32_MAX;                   // identifiers and counts are 32-bit
    uint64_t lListBytes = UINT32_MAX;                  // list offsets within a range are 32-bit
    uint64_t lRanges = 255;                            // range numbers are one byte
};

// What a counting pass found, against the maxima.
struct CFormatFigures {
    uint64_t lResidueSpace = 0;
    uint64_t lPeptides = 0;     // generated, every protein's copy counted
    uint64_t lLargestRange = 0; // generated peptides of the largest range
    uint64_t lRanges = 0;
};

struct CFormatLimit {
    EFormatLimit eLimit = EFormatLimit::ResidueSpace;
    uint64_t lFigure = 0;
    uint64_t lMaximum = 0;
    bool Crossed() const { return lFigure > lMaximum; }
};

// Protein-list bytes a range can reach: a count and one protein per generated peptide.
constexpr uint64_t LIST_BYTES_PER_PEPTIDE = 8;

std::vector<CFormatLimit> CheckFormatLimits(const CFormatFigures &stFigures, const CFormatMaxima &stMaxima);

// Its name in a plan ("residue_space", "peptides", "list_bytes", "ranges").
const char *FormatLimitName(EFormatLimit eLimit);

// One line for a person: the limit, the figure, the maximum and what to do.
std::string DescribeCrossedLimit(const CFormatLimit &stLimit);

} // namespace PeptideIndex

#endif
