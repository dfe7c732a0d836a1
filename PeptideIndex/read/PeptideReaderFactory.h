#ifndef PEPTIDEINDEX_PEPTIDEREADERFACTORY_H
#define PEPTIDEINDEX_PEPTIDEREADERFACTORY_H

#include <peptideindex/read/RandomPeptideReader.h>

namespace PeptideIndex {

// Values outside 0-4 are read as Peptide_FileType_Default (int-based, so any int is a valid value).
enum PeptideFileType : int {
    Peptide_FileType_Default = 0,   // disk reader
    Peptide_FileType_Index_Disk = 1, // disk reader
    Peptide_FileType_Index_Map = 2,  // memory-mapped reader
    Peptide_FileType_Txt_Disk = 3,   // no reader: fails
    Peptide_FileType_Txt_Map = 4,    // no reader: fails
};

// Each call returns a new, unopened reader that the caller owns and deletes.
class CPeptideReaderFactory {
public:
    CPeptideReader *GetPeptideReader(PeptideFileType eType) const;
};

class CPeptideRandomReaderFactory {
public:
    CRandomPeptideReader *GetPeptideReader(PeptideFileType eType) const;
};

} // namespace PeptideIndex

#endif
