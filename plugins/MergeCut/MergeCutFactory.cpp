/*
 * Defines the members of an empty placeholder factory, whose assignment copies nothing.
 */
#include <peptideindex/plugins/MergeCut/MergeCutFactory.h>

namespace proteomics_sdk {

CMergeCutFactory::CMergeCutFactory() = default;

CMergeCutFactory::~CMergeCutFactory() = default;

CMergeCutFactory &CMergeCutFactory::operator=(const CMergeCutFactory &) { return *this; }

} // namespace proteomics_sdk
