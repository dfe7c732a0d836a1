#ifndef TOOLS_STREAMREDIRECT_H
#define TOOLS_STREAMREDIRECT_H

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace suitetools {

// Sends the standard output or error stream elsewhere while it lives: into a
// temporary file that Text() reads back, or nowhere. C stdio and C++ streams
// alike, since the libraries write with both.
class CStreamRedirect {
public:
    enum class Stream { Out = STDOUT_FILENO, Err = STDERR_FILENO };
    enum class Target { Capture, Discard };

    // Inactive: the stream stays where it is, and Screen() is the stream itself.
    CStreamRedirect(Stream eStream, Target eTarget, bool bActive = true) : m_nFd(static_cast<int>(eStream))
    {
        if (!bActive)
            return;
        _Flush();
        m_fp = eTarget == Target::Capture ? std::tmpfile() : std::fopen("/dev/null", "w");
        if (!m_fp)
            return;
        m_nSaved = dup(m_nFd);
        if (m_nSaved >= 0)
            dup2(fileno(m_fp), m_nFd);
        if (eTarget == Target::Discard) {
            std::fclose(m_fp);
            m_fp = nullptr;
        }
    }
    CStreamRedirect(const CStreamRedirect &) = delete;
    CStreamRedirect &operator=(const CStreamRedirect &) = delete;
    ~CStreamRedirect()
    {
        Restore();
        if (m_fp)
            std::fclose(m_fp);
        if (m_fpScreen)
            std::fclose(m_fpScreen);
    }

    // Gives the stream back; what was captured stays readable.
    void Restore()
    {
        if (m_nSaved < 0)
            return;
        _Flush();
        dup2(m_nSaved, m_nFd);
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

    // Where the stream went before: what a person must still see while the
    // libraries' lines are sent away.
    std::FILE *Screen()
    {
        if (m_fpScreen)
            return m_fpScreen;
        const int nScreen = m_nSaved < 0 ? -1 : dup(m_nSaved);
        m_fpScreen = nScreen < 0 ? nullptr : fdopen(nScreen, "w");
        return m_fpScreen ? m_fpScreen : _File();
    }

private:
    std::FILE *_File() const { return m_nFd == STDOUT_FILENO ? stdout : stderr; }
    void _Flush() const
    {
        (m_nFd == STDOUT_FILENO ? std::cout : std::cerr).flush();
        std::fflush(_File());
    }

    int m_nFd;
    int m_nSaved = -1;
    std::FILE *m_fp = nullptr;       // the capture file
    std::FILE *m_fpScreen = nullptr; // the stream's own destination, once asked for
};

} // namespace suitetools

#endif
