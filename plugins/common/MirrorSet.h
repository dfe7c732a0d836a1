#ifndef PROTEOMICS_SDK_MIRRORSET_H
#define PROTEOMICS_SDK_MIRRORSET_H

#include <peptideindex/plugins/common/Protein.h>
#include <peptideindex/plugins/common/ProteinTypes.h>

namespace proteomics_sdk {

// Makes a decoy protein from a target protein. Objects come from
// CMirrorSetFactory; the caller deletes them through this interface.
class CMirrorSet {
public:
    virtual ~CMirrorSet() = default;
    virtual void Prepare() = 0;
    virtual void Run(CProtein &InPro, CProtein &OutPro) = 0;
};

} // namespace proteomics_sdk

#endif
