#ifndef TOOLS_BUILDDISPLAY_H
#define TOOLS_BUILDDISPLAY_H

#include <chrono>
#include <cstdio>
#include <string>

#include <peptideindex/builder/BuildProgress.h>

// What a person sees of a running build: on a terminal one live line per
// phase (counting, then per range generating, sorting, writing) with the
// range out of the total, items done and elapsed time; elsewhere one plain
// line as each phase ends.
class CBuildDisplay {
public:
    CBuildDisplay(std::FILE *fpScreen, bool bTerminal);
    void Show(const PeptideIndex::CBuildProgress &st);
    // Ends a live line that is still open.
    void Finish();

private:
    std::string _Describe(const PeptideIndex::CBuildProgress &st, bool bDone) const;

    std::FILE *m_fp;
    bool m_bTerminal;
    bool m_bLineOpen = false;
    std::chrono::steady_clock::time_point m_start, m_lastDraw;
};

#endif
