#ifndef PEPTIDEINDEX_AATABLEREPORT_H
#define PEPTIDEINDEX_AATABLEREPORT_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace PeptideIndex {

// Heaviest residue mass a table may give, in daltons. Residues carrying large
// modifications stay well below it (an Asn with a tetra-antennary, sialylated
// N-glycan weighs about 3,800 Da); anything above is a typing error such as a
// lost decimal point, and would weigh half the heaviest indexed peptide.
constexpr double MAX_RESIDUE_MASS = 5000.0;

// What loading an aa.ini found, for programs that tell their users. The
// loading rules themselves do not depend on it: the table keeps every mass
// the file gives, and a program decides what it refuses.
struct CAATableReport {
    size_t tEntries = 0;                   // residue entries taken from the file
    std::vector<std::string> vstrProblems; // one line per entry whose masses were not clean numbers
    // One line per line of the file that was not read or has no effect, with
    // its number and why (e.g. blanks around "=", a nameN beyond total).
    std::vector<std::string> vstrUnused;
    // One line per mass read that no residue can have: negative, or above
    // MAX_RESIDUE_MASS. Programs refuse such a table.
    std::vector<std::string> vstrRefused;
    long long llTotal = 0; // the "total" the file gives (0 when none)
    // Letter -> number and text (without line end) of the line its entry was read from.
    std::map<char, std::pair<size_t, std::string>> mapEntryLine;

    // How a copy of the file gives each of strLetters a mass: the lines to
    // change or add, in the file's own syntax.
    std::string HowToWeigh(const std::string &strLetters) const;
};

} // namespace PeptideIndex

#endif
