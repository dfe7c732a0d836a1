/*
 * Writes a result under a hidden temporary name and renames it over the final one in Commit. The
 * constructor makes the file and gives it the mode the final file should have; callers write
 * through Get, and the destructor removes the file if Commit did not finish.
 */
#include <peptideindex/IndexPeek/ResultFile.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <peptideindex/IndexPeek/QueryError.h>

namespace {

constexpr size_t RESULT_BUFFER_SIZE = 1 << 20;

// What fopen would give a new file; an existing file keeps its own.
mode_t ModeFor(const std::string &strPath)
{
    struct stat st;
    if (stat(strPath.c_str(), &st) == 0)
        return st.st_mode & 07777;
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    const mode_t tMask = umask(0);
    umask(tMask);
    return 0666 & ~tMask;
}

} // namespace

CResultFile::CResultFile(const std::string &strPath) : m_strPath(strPath)
{
    const std::filesystem::path path = strPath;
    // Hidden, beside the result, so the rename stays within one file system.
    m_strTemp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(m_strTemp.data());
    if (fd < 0) {
        const int nErrno = errno;
        m_strTemp.clear();
        _Fail("cannot create", nErrno, "check path and result_file in the query file");
    }
    // mkstemp creates the file readable by its owner alone, and the rename would carry that mode
    // over.
    fchmod(fd, ModeFor(strPath));
    m_fp.reset(fdopen(fd, "w"));
    if (!m_fp) {
        const int nErrno = errno;
        close(fd);
        _Fail("cannot create", nErrno, "check path and result_file in the query file");
    }
    std::setvbuf(m_fp.get(), nullptr, _IOFBF, RESULT_BUFFER_SIZE);
}

CResultFile::~CResultFile()
{
    if (m_bCommitted || m_strTemp.empty())
        return;
    // Closes the stream before its file is removed.
    m_fp.reset();
    std::remove(m_strTemp.c_str());
}

void CResultFile::Commit()
{
    std::FILE *fp = m_fp.get();
    // A failed buffered write leaves its errno (a full disk) and the error flag.
    bool bOk = !std::ferror(fp) && std::fflush(fp) == 0 && fsync(fileno(fp)) == 0;
    int nErrno = bOk ? 0 : (errno ? errno : EIO);
    // release() gives up ownership first, so the destructor cannot close the stream twice. A close
    // error counts only if nothing failed earlier.
    if (std::fclose(m_fp.release()) != 0 && bOk) {
        bOk = false;
        nErrno = errno;
    }
    if (!bOk)
        _Fail("cannot write", nErrno, "check the room left on the disk");
    if (std::rename(m_strTemp.c_str(), m_strPath.c_str()) != 0)
        _Fail("cannot write", errno, "check that its folder lets files be renamed");
    m_bCommitted = true;
}

void CResultFile::_Fail(const char *szWhat, int nErrno, const char *szToDo) const
{
    throw CQueryError(std::string(szWhat) + " the result file " + m_strPath + " (" + std::strerror(nErrno) + "); " +
                      szToDo);
}
