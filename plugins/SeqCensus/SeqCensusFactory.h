#ifndef PROTEOMICS_SDK_SEQCENSUSFACTORY_H
#define PROTEOMICS_SDK_SEQCENSUSFACTORY_H

namespace proteomics_sdk {

// Placeholder factory kept for link compatibility; it hands out nothing.
class CSeqCensusFactory {
public:
    CSeqCensusFactory();
    ~CSeqCensusFactory();
    CSeqCensusFactory &operator=(const CSeqCensusFactory &other);
};

} // namespace proteomics_sdk

#endif
