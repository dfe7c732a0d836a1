/*
 * Turns a file type into a new reader object, mapped or disk-based. Both factories share one
 * helper, so they choose alike; they differ in the class name put into failures and in how much of
 * the reader's interface the returned pointer shows.
 */
#include <peptideindex/read/PeptideReaderFactory.h>

#include <peptideindex/read/DiskpeptideDatReader.h>
#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/read/MMapPeptideDatReader.h>

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;
using proteomics_sdk::GuardErr;
using proteomics_sdk::ThrowErr;

namespace {

CRandomPeptideReader *MakeReader(const char *szClass, PeptideFileType eType)
{
    CRandomPeptideReader *pReader =
        GuardErr(szClass, "GetPeptideReader", "", "Caught an unkown exception!", [&]() -> CRandomPeptideReader * {
            switch (eType) {
            case Peptide_FileType_Index_Map:
                return new CMMapPeptideDatReader();
            case Peptide_FileType_Txt_Disk:
            case Peptide_FileType_Txt_Map:
                return nullptr;
            default:
                return new CDiskPeptideDatReader();
            }
        });
    // The two text types arrive here as null; this check turns that into a failure, so a caller
    // need not test the pointer.
    if (!pReader)
        ThrowErr(CErrInfo(szClass, "GetPeptideReader", "pReader is null"));
    return pReader;
}

} // namespace

CPeptideReader *CPeptideReaderFactory::GetPeptideReader(PeptideFileType eType) const
{
    return MakeReader("CPeptideReaderFactory", eType);
}

CRandomPeptideReader *CPeptideRandomReaderFactory::GetPeptideReader(PeptideFileType eType) const
{
    return MakeReader("CPeptideRandomReaderFactory", eType);
}

} // namespace PeptideIndex
