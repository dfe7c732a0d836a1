/*
 * Defines the members of a placeholder factory without state; assignment leaves the target as it
 * was.
 */
#include <peptideindex/plugins/SeqCensus/SeqCensusFactory.h>

namespace proteomics_sdk {

CSeqCensusFactory::CSeqCensusFactory() = default;

CSeqCensusFactory::~CSeqCensusFactory() = default;

CSeqCensusFactory &CSeqCensusFactory::operator=(const CSeqCensusFactory &) { return *this; }

} // namespace proteomics_sdk
