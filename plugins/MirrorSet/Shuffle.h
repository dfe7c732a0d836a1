#ifndef PROTEOMICS_SDK_SHUFFLE_H
#define PROTEOMICS_SDK_SHUFFLE_H

#include <peptideindex/plugins/common/MirrorSet.h>

namespace proteomics_sdk {

// Shuffled decoy keeping the target's accession and description. Draws from
// the process-wide rand() generator, so srand() makes the decoys reproducible.
class CShuffle : public CMirrorSet {
public:
    CShuffle() = default;
    ~CShuffle() override = default;

    void Prepare() override {}
    void Run(CProtein &InPro, CProtein &OutPro) override;
};

} // namespace proteomics_sdk

#endif
