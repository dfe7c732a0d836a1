#ifndef TOOLS_LIBRARYERRORS_H
#define TOOLS_LIBRARYERRORS_H

// The libraries write every level of a failure trace to the error stream as
// it unwinds (the same failure three or four times, growing). Programs keep
// that for --verbose and the step log, and show a person the innermost
// failure once.

#include <cstdio>
#include <string>
#include <unistd.h>

namespace suitetools {

// Sends the error stream to a temporary file while it lives.
class CStderrCapture {
public:
    CStderrCapture()
    {
        std::fflush(stderr);
        m_fp = std::tmpfile();
        m_nSaved = dup(STDERR_FILENO);
        if (m_fp && m_nSaved >= 0)
            dup2(fileno(m_fp), STDERR_FILENO);
    }
    CStderrCapture(const CStderrCapture &) = delete;
    CStderrCapture &operator=(const CStderrCapture &) = delete;
    ~CStderrCapture()
    {
        Restore();
        if (m_fp)
            std::fclose(m_fp);
    }
    // Gives the error stream back; what was written stays readable.
    void Restore()
    {
        if (m_nSaved < 0)
            return;
        std::fflush(stderr);
        dup2(m_nSaved, STDERR_FILENO);
        close(m_nSaved);
        m_nSaved = -1;
    }
    std::string Text() const
    {
        std::string str;
        if (!m_fp)
            return str;
        std::fflush(m_fp);
        std::rewind(m_fp);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_fp)) > 0)
            str.append(buf, n);
        return str;
    }

private:
    FILE *m_fp = nullptr;
    int m_nSaved = -1;
};

// "Class::Method() detail" of the innermost level of a trace, with its context
// lines after it in brackets; the text itself when it is no trace.
inline std::string InnermostFailure(const std::string &strTrace)
{
    const std::string strAt = "\t  at ";
    const size_t tAt = strTrace.find(strAt);
    if (tAt == std::string::npos)
        return strTrace;
    size_t tEnd = strTrace.find('\n', tAt);
    std::string str = strTrace.substr(tAt + strAt.size(), tEnd == std::string::npos ? std::string::npos : tEnd - tAt - strAt.size());
    while (!str.empty() && str.back() == ' ')
        str.pop_back();
    std::string strContext;
    while (tEnd != std::string::npos && strTrace.compare(tEnd + 1, 4, "\t\t  ") == 0) {
        const size_t tNext = strTrace.find('\n', tEnd + 1);
        strContext += (strContext.empty() ? "" : "; ") + strTrace.substr(tEnd + 5, tNext - tEnd - 5);
        tEnd = tNext;
    }
    return strContext.empty() ? str : str + " (" + strContext + ")";
}

} // namespace suitetools

#endif
