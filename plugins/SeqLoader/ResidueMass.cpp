/*
 * Sums fixed table masses over a sequence, finding each letter's entry by its distance from 'A',
 * and adds one water for the two ends of the chain.
 */
#include <peptideindex/plugins/SeqLoader/ResidueMass.h>

namespace proteomics_sdk {

namespace {

constexpr double lfWater = 18.01056;

// Indexed by letter - 'A'. J and U are unknown to the table; O stands at 1.0.
constexpr double lfMono[26] = {
    71.03711,  114.53494, 103.00919, 115.02694, 129.04259, 147.06841, 57.02146,
    137.05891, 113.08406, 0.0,       128.09496, 113.08406, 131.04049, 114.04293,
    1.0,       97.05276,  128.05858, 156.10111, 87.03203,  101.04768, 0.0,
    99.06841,  186.07931, 113.08406, 163.06333, 128.55059,
};

constexpr double lfAvrg[26] = {
    71.0788,  114.5962, 103.1388, 115.0886, 129.1155, 147.1766, 57.0519,
    137.1411, 113.1594, 0.0,      128.1741, 113.1594, 131.1926, 114.1038,
    1.0,      97.1167,  128.1307, 156.1875, 87.0782,  101.1051, 0.0,
    99.1326,  186.2132, 113.1594, 163.176,  128.6231,
};

} // namespace

double ResidueSequenceMass(const std::string &strSQ, int nMassType)
{
    // An unknown kind leaves the pointer null, so the loop is skipped and the result is water
    // alone.
    const double *pTable = nMassType == 1 ? lfMono : nMassType == 2 ? lfAvrg : nullptr;
    double lfMass = 0.0;
    if (pTable) {
        for (char c : strSQ) {
            // This keeps the index within 0 to 25. Other characters add nothing, and "JUO" with
            // kind 1 gives 0 + 0 + 1.0 + 18.01056 = 19.01056.
            if (c >= 'A' && c <= 'Z')
                lfMass += pTable[c - 'A'];
        }
    }
    return lfMass + lfWater;
}

} // namespace proteomics_sdk
