/*
 * Writes the progress of a build to a stream. Show turns a report into text with _Describe and
 * either redraws one terminal line in place or, elsewhere, prints a line once a phase is complete.
 * A phase counts as complete when tDone reaches tTotal, so one with a total of 0 is complete at
 * once. m_bLineOpen remembers a live line that still lacks its newline, which Finish then adds.
 */
#include <peptideindex/tools/IndexBuild/BuildDisplay.h>

using PeptideIndex::CBuildProgress;
using PeptideIndex::EBuildPhase;

namespace {

// 1234567 -> "1,234,567"
std::string Grouped(size_t t)
{
    // For 1234567 commas go in at 4 and then at 1, from the right so that the positions still to
    // come stay valid. i is signed because it starts at 0 or below for up to three digits.
    std::string str = std::to_string(t);
    for (int i = static_cast<int>(str.size()) - 3; i > 0; i -= 3)
        str.insert(static_cast<size_t>(i), ",");
    return str;
}

} // namespace

CBuildDisplay::CBuildDisplay(std::FILE *fpScreen, bool bTerminal)
    : m_fp(fpScreen), m_bTerminal(bTerminal), m_start(std::chrono::steady_clock::now()), m_lastDraw(m_start)
{
}

std::string CBuildDisplay::_Describe(const CBuildProgress &st, bool bDone) const
{
    std::string str;
    if (st.ePhase == EBuildPhase::Count) {
        str = bDone ? "counted peptides per mass bin in " + Grouped(st.tTotal) + " proteins"
                    : "counting peptides per mass bin: " + Grouped(st.tDone) + " of " + Grouped(st.tTotal) + " proteins";
    } else {
        // tRange counts from 0, the display from 1.
        str = "range " + std::to_string(st.tRange + 1) + " of " + std::to_string(st.tRangeNum) + ": ";
        switch (st.ePhase) {
        case EBuildPhase::Generate:
            str += bDone ? "generated peptides from " + Grouped(st.tTotal) + " proteins"
                         : "generating peptides: " + Grouped(st.tDone) + " of " + Grouped(st.tTotal) + " proteins";
            break;
        case EBuildPhase::Sort:
            str += bDone ? "sorted" : "sorting";
            break;
        default:
            str += bDone ? "collapsed " + Grouped(st.tTotal) + " peptides and wrote " + Grouped(st.tDistinct) +
                               " distinct"
                         : "collapsing and writing: " + Grouped(st.tDone) + " of " + Grouped(st.tTotal) + " peptides";
            break;
        }
    }
    char sz[32];
    std::snprintf(sz, sizeof sz, " (%.1f s)",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
    return str + sz;
}

void CBuildDisplay::Show(const CBuildProgress &st)
{
    const bool bDone = st.tDone >= st.tTotal;
    if (!m_bTerminal) {
        if (bDone)
            std::fprintf(m_fp, "%s\n", _Describe(st, true).c_str());
        std::fflush(m_fp);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first and the completing report of a phase are drawn however little time has passed.
    if (!bDone && st.tDone != 0 && now - m_lastDraw < std::chrono::milliseconds(100))
        return; // a redraw costs more than the work between two reports
    m_lastDraw = now;
    // Returns to the first column and erases the line, so a shorter text leaves nothing of a
    // longer one.
    std::fprintf(m_fp, "\r\033[K%s%s", _Describe(st, bDone).c_str(), bDone ? "\n" : "");
    m_bLineOpen = !bDone;
    std::fflush(m_fp);
}

void CBuildDisplay::Finish()
{
    if (m_bLineOpen)
        std::fprintf(m_fp, "\n");
    // Lets Finish be called again without adding a blank line.
    m_bLineOpen = false;
    std::fflush(m_fp);
}
