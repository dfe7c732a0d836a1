#ifndef TOOLS_INTERRUPTCLEANUP_H
#define TOOLS_INTERRUPTCLEANUP_H

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

// Removes a folder when the program is interrupted (Ctrl-C, SIGTERM, a closed
// terminal), then ends it as the signal would have. The signals are blocked
// in every thread started after construction and taken by a thread of its
// own, so the removal runs as ordinary code, not in a signal handler. Work
// that must not be cut in half (moving an index into place) holds Guard():
// an interruption then waits for it. Construct it before any other thread.
class CInterruptCleanup {
public:
    explicit CInterruptCleanup(std::string strFolder);
    CInterruptCleanup(const CInterruptCleanup &) = delete;
    CInterruptCleanup &operator=(const CInterruptCleanup &) = delete;
    ~CInterruptCleanup();

    std::mutex &Guard() { return m_mutex; }

private:
    void _Wait();

    std::string m_strFolder;
    sigset_t m_setSignals;
    sigset_t m_setOld;
    std::mutex m_mutex;
    bool m_bStop = false; // under m_mutex
    std::thread m_thread;
};

#endif
