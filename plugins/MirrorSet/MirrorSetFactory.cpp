#include "MirrorSetFactory.h"

#include <new>

#include "ProDecoy.h"
#include "Shuffle.h"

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
