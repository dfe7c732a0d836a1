/*
 * Wraps stdio calls so that a failed open, write or close ends in _Fail, which throws with the
 * path attached.
 */
#include <peptideindex/format/IndexFile.h>

#include <peptideindex/common/ErrInfo.h>

#include <cerrno>
#include <cstring>

using proteomics_sdk::CErrInfo;

namespace PeptideIndex {

void CIndexFile::_Fail(const char *szMethod, const char *szDetail)
{
    CErrInfo err("CIndexFile", szMethod, szDetail);
    err.Append("strFileName = " + m_strPath);
    // Callers clear errno before the stdio call, so a nonzero value here belongs to that call.
    if (errno)
        err.Append(std::string("strError = ") + std::strerror(errno));
    proteomics_sdk::ThrowErr(err);
}

void CIndexFile::Open(const std::string &strPath, const char *szMode)
{
    // Closes before m_strPath changes, so a failed close still names the old file.
    if (m_fp)
        Close();
    m_strPath = strPath;
    errno = 0;
    m_fp = OpenFilePtr(strPath, szMode);
    if (!m_fp)
        _Fail("Open", "Cannot open file!");
}

void CIndexFile::Write(const void *pData, size_t tSize)
{
    if (!m_fp)
        _Fail("Write", "Pointer should not be none!");
    errno = 0;
    if (tSize && std::fwrite(pData, 1, tSize, m_fp.get()) != tSize)
        _Fail("Write", "Cannot write file!");
}

void CIndexFile::Close()
{
    if (!m_fp)
        return;
    errno = 0;
    if (!CloseFilePtr(m_fp))
        _Fail("Close", "Cannot write file!");
}

} // namespace PeptideIndex
