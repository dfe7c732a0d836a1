/*
 * Maps a database kind to a newly allocated writer; the factory holds no state, so copying or
 * assigning one transfers nothing.
 */
#include <peptideindex/plugins/SeqSaver/SeqSaverFactory.h>

#include <new>

#include <peptideindex/plugins/SeqSaver/FastaWriter.h>

namespace proteomics_sdk {

CSeqSaverFactory::CSeqSaverFactory() = default;

CSeqSaverFactory::CSeqSaverFactory(const CSeqSaverFactory &) {}

CSeqSaverFactory::~CSeqSaverFactory() = default;

CSeqSaverFactory &CSeqSaverFactory::operator=(const CSeqSaverFactory &) { return *this; }

CSeqSaver *CSeqSaverFactory::GetSeqSaver(ProDataBaseType eType) const
{
    // With nothrow, a failed allocation also gives null instead of an exception.
    if (eType == ProDB_Fasta)
        return new (std::nothrow) CFastaWriter;
    return nullptr;
}

} // namespace proteomics_sdk
