#ifndef TOOLS_TEMPFILE_H
#define TOOLS_TEMPFILE_H

#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>

namespace suitetools {

// A file removed when it goes out of scope, unless kept: what a failed or
// interrupted run wrote does not stay behind.
class CTempFile {
public:
    explicit CTempFile(std::string strPath) : m_strPath(std::move(strPath)) {}
    CTempFile(const CTempFile &) = delete;
    CTempFile &operator=(const CTempFile &) = delete;
    ~CTempFile()
    {
        if (!m_bKept)
            std::remove(m_strPath.c_str());
    }
    const std::string &Path() const { return m_strPath; }
    void Keep() { m_bKept = true; }

private:
    std::string m_strPath;
    bool m_bKept = false;
};

// A hidden name beside strPath for a file that becomes strPath, or helps to
// write it: ".NAME.TAG.PID" in the same folder, so a rename stays on one disk.
inline std::string TempBeside(const std::string &strPath, const char *szTag)
{
    const size_t tSlash = strPath.find_last_of('/');
    const std::string strDir = tSlash == std::string::npos ? "" : strPath.substr(0, tSlash + 1);
    const std::string strName = tSlash == std::string::npos ? strPath : strPath.substr(tSlash + 1);
    return strDir + "." + strName + "." + szTag + "." + std::to_string(getpid());
}

} // namespace suitetools

#endif
