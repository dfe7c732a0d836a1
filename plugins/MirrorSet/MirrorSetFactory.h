#ifndef PROTEOMICS_SDK_MIRRORSETFACTORY_H
#define PROTEOMICS_SDK_MIRRORSETFACTORY_H

#include <peptideindex/plugins/common/MirrorSet.h>

namespace proteomics_sdk {

// Hands out a new decoy generator for a decoy kind; the caller owns it.
class CMirrorSetFactory {
public:
    CMirrorSetFactory();
    ~CMirrorSetFactory();
    CMirrorSetFactory &operator=(const CMirrorSetFactory &other);

    // Null for a kind without a generator; never throws.
    CMirrorSet *GetProMirrorSet(ProMirrorSetType eType) const;
};

} // namespace proteomics_sdk

#endif
