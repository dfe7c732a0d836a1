#ifndef PYTHON_PYBUILD_H
#define PYTHON_PYBUILD_H

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace pyindex {

// build()'s arguments, as IndexBuild's options name them.
struct CBuildRequest {
    std::string strFasta;
    std::string strEnzyme = "Trypsin";
    std::string strCleaveWay = "specific";
    unsigned nMissed = 2;
    std::optional<unsigned> nMinLen, nMaxLen, nMemoryMiB, nThreads;
    std::optional<double> dfMinMass, dfMaxMass;
    std::optional<std::string> strFlow, strName, strAA;
    bool bAverage = false;
    bool bMass2Pep = false;
};

// Runs the IndexBuild command in this process (the same staging, checks and
// messages) with the GIL released; progress(phase, range, ranges, done, total)
// is called with the GIL held. Returns the meta file's path; raises ValueError
// for a refused option and BuildError for a failed build, with the command's message.
std::string BuildIndex(const CBuildRequest &req, pybind11::object progress);

} // namespace pyindex

#endif
