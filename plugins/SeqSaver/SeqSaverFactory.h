#ifndef PROTEOMICS_SDK_SEQSAVERFACTORY_H
#define PROTEOMICS_SDK_SEQSAVERFACTORY_H

#include <peptideindex/plugins/common/SeqSaver.h>

namespace proteomics_sdk {

// Hands out a new writer for a database kind; the caller owns it.
class CSeqSaverFactory {
public:
    CSeqSaverFactory();
    CSeqSaverFactory(const CSeqSaverFactory &other);
    virtual ~CSeqSaverFactory();
    CSeqSaverFactory &operator=(const CSeqSaverFactory &other);

    // Null for a kind without a writer; never throws.
    CSeqSaver *GetSeqSaver(ProDataBaseType eType) const;
};

} // namespace proteomics_sdk

#endif
