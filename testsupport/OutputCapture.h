#ifndef SUITETEST_OUTPUTCAPTURE_H
#define SUITETEST_OUTPUTCAPTURE_H

// Captures what is written to the standard output or error stream, from C++
// streams and C stdio alike, while the object lives. Captures nest: an inner
// one takes the text written during its life, the outer one the rest.

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace suitetest {

class COutputCapture {
public:
    enum class EStream { Out = STDOUT_FILENO, Err = STDERR_FILENO };

    explicit COutputCapture(EStream eStream) : m_fd(static_cast<int>(eStream))
    {
        Flush();
        m_pFile = std::tmpfile();
        m_fdSaved = ::dup(m_fd);
        if (m_pFile && m_fdSaved >= 0)
            ::dup2(::fileno(m_pFile), m_fd);
    }
    ~COutputCapture() { Stop(); }
    COutputCapture(const COutputCapture &) = delete;
    COutputCapture &operator=(const COutputCapture &) = delete;

    // Ends the capture (once) and returns everything written meanwhile.
    const std::string &Stop()
    {
        if (m_fdSaved < 0)
            return m_strText;
        Flush();
        ::dup2(m_fdSaved, m_fd);
        ::close(m_fdSaved);
        m_fdSaved = -1;
        if (m_pFile) {
            std::rewind(m_pFile);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, m_pFile)) > 0)
                m_strText.append(buf, n);
            std::fclose(m_pFile);
            m_pFile = nullptr;
        }
        return m_strText;
    }

private:
    static void Flush()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
    }

    int m_fd;
    int m_fdSaved = -1;
    std::FILE *m_pFile = nullptr;
    std::string m_strText;
};

// Runs fn with the standard output captured; returns what it wrote there.
template <class Fn> std::string StdoutOf(Fn fn)
{
    COutputCapture capture(COutputCapture::EStream::Out);
    fn();
    return capture.Stop();
}

} // namespace suitetest

#endif
