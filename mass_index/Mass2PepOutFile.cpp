/*
 * Collects values in a memory buffer, spills it to a ".part" file when full, and publishes the
 * result by flush, close and rename, in that order. If Commit does not finish, the destructor
 * discards the partial file.
 */
#include <peptideindex/mass_index/Mass2PepOutFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <ace/OS_NS_fcntl.h>

namespace PeptideIndex {

CMass2PepOutFile::CMass2PepOutFile(const char *szClass, const std::string &strPath)
    : m_szClass(szClass), m_strPath(strPath), m_strTmpPath(strPath + ".part")
{
    m_vcBuf.reserve(BUFFER_SIZE);
    // Cleared so that a failure which sets no errno does not report a stale one.
    errno = 0;
    m_handle.Reset(ACE_OS::open(m_strTmpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, ACE_DEFAULT_FILE_PERMS));
    if (!m_handle.Valid())
        _Fail("Can't create file!", errno);
}

CMass2PepOutFile::~CMass2PepOutFile()
{
    if (m_bCommitted)
        return;
    // Closed before removal because some platforms, such as Windows, can refuse to delete an open
    // file.
    m_handle.Close();
    std::remove(m_strTmpPath.c_str());
}

void CMass2PepOutFile::_Fail(const char *szDetail, int nErrno)
{
    std::vector<std::string> vstrInfo{"strFileName = " + m_strPath};
    if (nErrno)
        vstrInfo.push_back(std::string("strError = ") + std::strerror(nErrno));
    Mass2PepFail(m_szClass, "_SaveMap2File", szDetail, vstrInfo);
}

void CMass2PepOutFile::_Flush()
{
    if (m_vcBuf.empty())
        return;
    errno = 0;
    size_t tDone = 0;
    const ssize_t n = ACE_OS::write_n(m_handle.Get(), m_vcBuf.data(), m_vcBuf.size(), &tDone);
    // A short write that sets no error is reported as a full disk.
    if (n < 0 || tDone != m_vcBuf.size())
        _Fail("Can't write file!", errno ? errno : ENOSPC);
    m_vcBuf.clear();
}

void CMass2PepOutFile::Commit()
{
    _Flush();
    errno = 0;
    // Closing can report a delayed write error, so it must succeed before the rename exposes the
    // file.
    if (!m_handle.Close())
        _Fail("Can't write file!", errno);
    if (std::rename(m_strTmpPath.c_str(), m_strPath.c_str()) != 0)
        _Fail("Can't write file!", errno);
    m_bCommitted = true;
}

} // namespace PeptideIndex
