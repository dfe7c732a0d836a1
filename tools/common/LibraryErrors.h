#ifndef TOOLS_LIBRARYERRORS_H
#define TOOLS_LIBRARYERRORS_H

// The libraries write every level of a failure trace to the error stream as
// it unwinds (the same failure three or four times, growing). Programs
// capture that (StreamRedirect.h) for --verbose and the step log, and show a
// person the innermost failure once.

#include <cstdio>
#include <string>

namespace suitetools {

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
