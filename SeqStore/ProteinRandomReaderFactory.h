#ifndef SEQSTORE_PROTEINRANDOMREADERFACTORY_H
#define SEQSTORE_PROTEINRANDOMREADERFACTORY_H

#include <peptideindex/SeqStore/RandomReader.h>

namespace ProteinIndex {

class CProteinRandomReaderFactory {
public:
    // A new, unopened reader of the given kind; the caller owns and deletes it.
    // All kinds currently share the in-memory implementation.
    CRandomReader *GetRandomSQReader(ProteinRandomReaderType eType) const;
};

} // namespace ProteinIndex

#endif
