#ifndef PEPTIDEINDEX_INDEXFILE_H
#define PEPTIDEINDEX_INDEXFILE_H

#include <cstddef>
#include <cstdio>
#include <string>

#include <peptideindex/format/FileHandle.h>

namespace PeptideIndex {

// A file the builders write. Every write and the close are checked, so a full
// disk or an I/O error fails the build instead of leaving a truncated index.
// Failures are runtime errors naming the file (text also on stderr).
class CIndexFile {
public:
    CIndexFile() = default;
    CIndexFile(const CIndexFile &) = delete;
    CIndexFile &operator=(const CIndexFile &) = delete;

    void Open(const std::string &strPath, const char *szMode);
    void Write(const void *pData, size_t tSize);
    void Close();
    bool IsOpen() const { return m_fp != nullptr; }
    FILE *Get() const { return m_fp.get(); }
    const std::string &GetPath() const { return m_strPath; }

private:
    [[noreturn]] void _Fail(const char *szMethod, const char *szDetail);

    CFilePtr m_fp; // closed unchecked if Close() was not called
    std::string m_strPath;
};

} // namespace PeptideIndex

#endif
