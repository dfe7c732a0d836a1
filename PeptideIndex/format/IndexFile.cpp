#include "IndexFile.h"

#include "ErrInfo.h"

#include <cerrno>
#include <cstring>

using proteomics_sdk::CErrInfo;

namespace PeptideIndex {

CIndexFile::~CIndexFile()
{
    if (m_fp)
        std::fclose(m_fp);
}

void CIndexFile::_Fail(const char *szMethod, const char *szDetail)
{
    CErrInfo err("CIndexFile", szMethod, szDetail);
    err.Append("strFileName = " + m_strPath);
    if (errno)
        err.Append(std::string("strError = ") + std::strerror(errno));
    proteomics_sdk::ThrowErr(err);
}

void CIndexFile::Open(const std::string &strPath, const char *szMode)
{
    if (m_fp)
        Close();
    m_strPath = strPath;
    errno = 0;
    m_fp = std::fopen(strPath.c_str(), szMode);
    if (!m_fp)
        _Fail("Open", "Cannot open file!");
}

void CIndexFile::Write(const void *pData, size_t tSize)
{
    if (!m_fp)
        _Fail("Write", "Pointer should not be none!");
    errno = 0;
    if (tSize && std::fwrite(pData, 1, tSize, m_fp) != tSize)
        _Fail("Write", "Cannot write file!");
}

void CIndexFile::Close()
{
    if (!m_fp)
        return;
    FILE *fp = m_fp;
    m_fp = nullptr;
    errno = 0;
    bool bFailed = std::ferror(fp) != 0;
    if (std::fclose(fp) != 0 || bFailed)
        _Fail("Close", "Cannot write file!");
}

} // namespace PeptideIndex
