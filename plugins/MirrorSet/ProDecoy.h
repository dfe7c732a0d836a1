#ifndef PROTEOMICS_SDK_PRODECOY_H
#define PROTEOMICS_SDK_PRODECOY_H

#include <peptideindex/plugins/common/MirrorSet.h>

namespace proteomics_sdk {

// Reversed decoy with accession "REVERSE_" + target accession. The target's
// sequence is reversed in place too: take it before Run if it is still needed.
class CProDecoy : public CMirrorSet {
public:
    CProDecoy() = default;
    ~CProDecoy() override = default;

    void Prepare() override {}
    void Run(CProtein &InPro, CProtein &OutPro) override;
};

} // namespace proteomics_sdk

#endif
