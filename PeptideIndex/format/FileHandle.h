#ifndef PEPTIDEINDEX_FILEHANDLE_H
#define PEPTIDEINDEX_FILEHANDLE_H

// The stdio owner of the shared header layer, under this library's names.
#include <peptideindex/common/FilePtr.h>

namespace PeptideIndex {

using proteomics_sdk::CFileCloser;
using proteomics_sdk::CFilePtr;
using proteomics_sdk::CloseFilePtr;
using proteomics_sdk::OpenFilePtr;

} // namespace PeptideIndex

#endif
