#ifndef PROTEOMICS_SDK_SEQLOADERFACTORY_H
#define PROTEOMICS_SDK_SEQLOADERFACTORY_H

#include <peptideindex/plugins/common/SeqLoader.h>

namespace proteomics_sdk {

// Hands out a new reader for a database kind; the caller owns it.
class CSeqLoaderFactory {
public:
    CSeqLoaderFactory();
    ~CSeqLoaderFactory();
    CSeqLoaderFactory &operator=(const CSeqLoaderFactory &other);

    // Null for a kind without a reader; never throws.
    CSeqLoader *GetSeqLoader(ProDataBaseType eType) const;
};

} // namespace proteomics_sdk

#endif
