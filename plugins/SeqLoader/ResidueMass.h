#ifndef PROTEOMICS_SDK_RESIDUEMASS_H
#define PROTEOMICS_SDK_RESIDUEMASS_H

#include <string>

namespace proteomics_sdk {

// Mass of a residue sequence from the readers' fixed residue table: kind 1
// monoisotopic, 2 average, any other kind adds no residue. Only upper-case
// letters count, and water (18.01056) is added for every kind.
double ResidueSequenceMass(const std::string &strSQ, int nMassType);

} // namespace proteomics_sdk

#endif
