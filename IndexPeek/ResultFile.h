#ifndef INDEXPEEK_RESULTFILE_H
#define INDEXPEEK_RESULTFILE_H

#include <cstdio>
#include <string>

#include <peptideindex/common/FilePtr.h>

// A result file written under a temporary name in its folder and moved into
// place only when whole: a failed query leaves no half file, and an earlier
// result of the same name stays until the new one is complete.
class CResultFile {
public:
    // Creates the temporary file; a folder that cannot hold it is a CQueryError.
    explicit CResultFile(const std::string &strPath);
    CResultFile(const CResultFile &) = delete;
    CResultFile &operator=(const CResultFile &) = delete;
    // Removes the temporary file unless Commit succeeded.
    ~CResultFile();

    std::FILE *Get() const { return m_fp.get(); }
    // Flushes the file to disk and renames it to its name; a CQueryError when
    // any write failed (a full disk shows here).
    void Commit();

private:
    [[noreturn]] void _Fail(const char *szWhat, int nErrno, const char *szToDo) const;

    std::string m_strPath, m_strTemp;
    proteomics_sdk::CFilePtr m_fp;
    bool m_bCommitted = false;
};

#endif
