/*
 * Creates the reader that matches a database kind; it comes back closed, so the caller must call
 * Open before reading.
 */
#include <peptideindex/plugins/SeqLoader/SeqLoaderFactory.h>

#include <new>

#include <peptideindex/plugins/SeqLoader/DATReader.h>
#include <peptideindex/plugins/SeqLoader/FastaReader.h>

namespace proteomics_sdk {

CSeqLoaderFactory::CSeqLoaderFactory() = default;

CSeqLoaderFactory::~CSeqLoaderFactory() = default;

// The factory holds no data, so there is nothing to copy.
CSeqLoaderFactory &CSeqLoaderFactory::operator=(const CSeqLoaderFactory &) { return *this; }

CSeqLoader *CSeqLoaderFactory::GetSeqLoader(ProDataBaseType eType) const
{
    switch (eType) {
    case ProDB_Fasta:
        // With std::nothrow a failed allocation also gives null, just like an unknown kind.
        return new (std::nothrow) CFastaReader;
    case ProDB_Dat:
        return new (std::nothrow) CDATReader;
    default:
        return nullptr;
    }
}

} // namespace proteomics_sdk
