#ifndef PEPTIDEINDEX_PROTEINWORKERS_H
#define PEPTIDEINDEX_PROTEINWORKERS_H

// Runs a piece of work for every protein of a database on several threads.
// Proteins are handed out in blocks; each thread keeps its own worker state
// (a digestion, a local output) made by fnMake, and fnFlush merges it when
// the thread is done. The calling thread works too and, before each of its
// proteins, reports how many are done: with one thread nothing is started,
// the proteins run in order and protein i is told i, so a single-thread build
// runs the same loop and reports as a plain one would. The first failure
// stops the others and is rethrown.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include <peptideindex/builder/ThreadGroup.h>

namespace PeptideIndex {

template <class Make, class Work, class Flush, class Progress>
void ForEachProtein(unsigned tThreads, uint32_t tProNum, Make fnMake, Work fnWork, Flush fnFlush,
                    Progress fnProgress)
{
    const uint32_t BLOCK = 64;
    std::atomic<uint32_t> tNext{0}, tDone{0};
    std::mutex mtxFlush;
    std::exception_ptr pFailure;
    auto fnRun = [&](bool bReporter) {
        try {
            auto state = fnMake();
            for (;;) {
                const uint32_t tBegin = tNext.fetch_add(BLOCK);
                if (tBegin >= tProNum)
                    break;
                const uint32_t tEnd = std::min(tProNum, tBegin + BLOCK);
                for (uint32_t i = tBegin; i < tEnd; ++i) {
                    if (bReporter) // other threads' blocks, and this block's proteins so far
                        fnProgress(tDone.load(std::memory_order_relaxed) + (i - tBegin));
                    fnWork(state, i);
                }
                tDone.fetch_add(tEnd - tBegin);
            }
            std::lock_guard<std::mutex> lock(mtxFlush);
            fnFlush(state);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mtxFlush);
            if (!pFailure)
                pFailure = std::current_exception();
            tNext = tProNum; // the others stop after their block
        }
    };
    {
        CThreadGroup threads; // a thread refused leaves its proteins to the others
        for (unsigned t = 1; t < tThreads; ++t)
            if (!threads.Start([&] { fnRun(false); }))
                break;
        fnRun(true);
    }
    if (pFailure)
        std::rethrow_exception(pFailure);
}

} // namespace PeptideIndex

#endif
