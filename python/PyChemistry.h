#ifndef PYTHON_PYCHEMISTRY_H
#define PYTHON_PYCHEMISTRY_H

#include <cstdint>
#include <string>
#include <vector>

namespace pyindex {

// The cleave way of a digestion, by the names the commands use.
enum class ECleaveWay { Specific, Semi, Non };
ECleaveWay CleaveWayByName(const std::string &strName); // throws CUsageError

// Digestion settings as the commands name them.
struct CDigestOptions {
    std::string strEnzyme = "Trypsin";
    ECleaveWay eWay = ECleaveWay::Specific;
    uint32_t tMissed = 2;
    uint32_t tMinLen = 4, tMaxLen = 100;
    double dfMinMass = 400, dfMaxMass = 10000;
    bool bAverage = false;
};

struct CDigestedPeptide {
    std::string strSequence;
    uint32_t tStart = 0, tEnd = 0; // residues [tStart, tEnd) of the sequence given
    uint32_t tMissed = 0;
    double dfMass = 0;
};

// Residue mass (no water, no proton) from the built-in table; a letter that
// is no residue of the table fails naming it (CUsageError).
double ResidueMass(const std::string &strSequence, bool bAverage);

// The peptides an index with these settings takes from one protein (initiator
// methionine removal included), in the digestion's order.
std::vector<CDigestedPeptide> Digest(const std::string &strSequence, const CDigestOptions &opt);

} // namespace pyindex

#endif
