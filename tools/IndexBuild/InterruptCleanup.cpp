#include <peptideindex/tools/IndexBuild/InterruptCleanup.h>

#include <filesystem>
#include <unistd.h>

CInterruptCleanup::CInterruptCleanup(std::string strFolder) : m_strFolder(std::move(strFolder))
{
    sigemptyset(&m_setSignals);
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&m_setSignals, nSignal);
    pthread_sigmask(SIG_BLOCK, &m_setSignals, &m_setOld);
    m_thread = std::thread([this] { _Wait(); });
}

CInterruptCleanup::~CInterruptCleanup()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    pthread_kill(m_thread.native_handle(), SIGTERM); // wakes the waiting thread
    m_thread.join();
    // A signal that came meanwhile stays pending and acts once unblocked.
    pthread_sigmask(SIG_SETMASK, &m_setOld, nullptr);
}

void CInterruptCleanup::_Wait()
{
    int nSignal = 0;
    if (sigwait(&m_setSignals, &nSignal) != 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bStop)
        return;
    std::error_code ec;
    // Threads still writing may add a file while the folder goes.
    for (int i = 0; i < 5 && std::filesystem::exists(m_strFolder, ec); ++i)
        std::filesystem::remove_all(m_strFolder, ec);
    std::signal(nSignal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, nSignal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(nSignal);
    _exit(128 + nSignal); // the default action ends the process before this
}
