/*
 * Defines the placeholder factory's members; with no data to copy, assignment just returns the
 * target.
 */
#include <peptideindex/plugins/GeneLoader/GeneLoaderFactory.h>

namespace proteomics_sdk {

CGeneLoaderFactory::CGeneLoaderFactory() = default;

CGeneLoaderFactory::~CGeneLoaderFactory() = default;

CGeneLoaderFactory &CGeneLoaderFactory::operator=(const CGeneLoaderFactory &) { return *this; }

} // namespace proteomics_sdk
