#ifndef PEPTIDEINDEX_THREADGROUP_H
#define PEPTIDEINDEX_THREADGROUP_H

// Threads started for one piece of work, joined when the work ends, also when
// it ends by an exception (a std::thread left joinable ends the process). A
// thread the system refuses (no memory for its stack, a limit on threads) is
// no error: Start answers false and the caller's own thread does that work,
// so a build under a tight memory limit runs on fewer threads instead of
// aborting. Tests make every start refused with PEPTIDEINDEX_TEST_NO_THREADS.

#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace PeptideIndex {

inline bool ThreadStartRefusedForTests()
{
    static const bool bRefused = std::getenv("PEPTIDEINDEX_TEST_NO_THREADS") != nullptr;
    return bRefused;
}

// A std::thread, or the system_error the system's refusal gives (also under the test switch).
template <class Fn>
std::thread StartThread(Fn &&fn)
{
    if (ThreadStartRefusedForTests())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread refused (test)");
    return std::thread(std::forward<Fn>(fn));
}

class CThreadGroup {
public:
    CThreadGroup() = default;
    CThreadGroup(const CThreadGroup &) = delete;
    CThreadGroup &operator=(const CThreadGroup &) = delete;
    ~CThreadGroup() { Join(); }

    // Starts fn on a thread of its own; false when the system refuses one.
    template <class Fn>
    bool Start(Fn &&fn)
    {
        try {
            m_vThreads.push_back(StartThread(std::forward<Fn>(fn)));
            return true;
        } catch (const std::system_error &) {
            return false;
        }
    }
    void Join()
    {
        for (std::thread &th : m_vThreads)
            if (th.joinable())
                th.join();
        m_vThreads.clear();
    }

private:
    std::vector<std::thread> m_vThreads;
};

} // namespace PeptideIndex

#endif
