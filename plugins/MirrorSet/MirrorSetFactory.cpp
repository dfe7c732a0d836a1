/*
 * Turns a decoy kind into a new generator, one that reverses or one that shuffles. Another kind
 * gives null, and so does a failed allocation, so callers must test the pointer before using it.
 */
#include <peptideindex/plugins/MirrorSet/MirrorSetFactory.h>

#include <new>

#include <peptideindex/plugins/MirrorSet/ProDecoy.h>
#include <peptideindex/plugins/MirrorSet/Shuffle.h>

namespace proteomics_sdk {

CMirrorSetFactory::CMirrorSetFactory() = default;

CMirrorSetFactory::~CMirrorSetFactory() = default;

CMirrorSetFactory &CMirrorSetFactory::operator=(const CMirrorSetFactory &) { return *this; }

CMirrorSet *CMirrorSetFactory::GetProMirrorSet(ProMirrorSetType eType) const
{
    switch (eType) {
    case Decoy_Reverse:
        return new (std::nothrow) CProDecoy;
    case Decoy_Shuffle:
        return new (std::nothrow) CShuffle;
    default:
        return nullptr;
    }
}

} // namespace proteomics_sdk
