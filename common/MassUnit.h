#ifndef PROTEOMICS_SDK_MASSUNIT_H
#define PROTEOMICS_SDK_MASSUNIT_H

#include <cstdint>

namespace proteomics_sdk {

// Integer mass units per dalton: every integer mass of an index, and every
// reader's lookup, is in these units.
constexpr uint32_t MASS_MULTIPLIER = 100000;

} // namespace proteomics_sdk

#endif
