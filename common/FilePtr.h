#ifndef PROTEOMICS_SDK_FILEPTR_H
#define PROTEOMICS_SDK_FILEPTR_H

#include <cstdio>
#include <memory>
#include <string>

namespace proteomics_sdk {

// Owner of a stdio stream. Its own close is unchecked: a writer that must
// know its bytes arrived closes with CloseFilePtr first.
struct CFileCloser {
    void operator()(std::FILE *fp) const { std::fclose(fp); }
};
using CFilePtr = std::unique_ptr<std::FILE, CFileCloser>;

// Empty when the file cannot be opened (errno tells why).
inline CFilePtr OpenFilePtr(const std::string &strPath, const char *szMode)
{
    return CFilePtr(std::fopen(strPath.c_str(), szMode));
}

// Closes and empties fp; false when an earlier write or the close failed.
inline bool CloseFilePtr(CFilePtr &fp)
{
    std::FILE *p = fp.release();
    if (!p)
        return true;
    const bool bFailed = std::ferror(p) != 0;
    return std::fclose(p) == 0 && !bFailed;
}

} // namespace proteomics_sdk

#endif
