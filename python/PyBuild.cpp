/*
 * Turns a Python build request into a command line for IndexBuild and runs that command inside the
 * process. BuildIndex first builds the argument list, checks that the database exists and works
 * out the meta path, so refusals at that stage surface before the build starts. It then releases
 * the GIL, takes the process-wide lock, installs the progress hook and captures both output
 * streams while the command runs. Afterwards a failed callback, a refused option or a failed build
 * becomes a Python exception, in that order of precedence.
 */
#include <peptideindex/python/PyBuild.h>
#include <peptideindex/python/PyErrors.h>

#include <peptideindex/tools/IndexBuild/BuildArgs.h>
#include <peptideindex/tools/IndexBuild/BuildPlan.h>
#include <peptideindex/tools/IndexBuild/BuilderSetUp.h>
#include <peptideindex/tools/IndexBuild/RunIndexBuild.h>
#include <peptideindex/tools/common/StreamRedirect.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <vector>

namespace py = pybind11;

namespace pyindex {

namespace {

const char *PhaseName(PeptideIndex::EBuildPhase ePhase)
{
    switch (ePhase) {
    case PeptideIndex::EBuildPhase::Count:
        return "count";
    case PeptideIndex::EBuildPhase::Generate:
        return "generate";
    case PeptideIndex::EBuildPhase::Sort:
        return "sort";
    case PeptideIndex::EBuildPhase::Write:
        return "write";
    }
    // Reached only by a value outside the four phases; without a default label a compiler can warn
    // when a new phase has no name here.
    return "?";
}

std::vector<std::string> Arguments(const CBuildRequest &req)
{
    // The first element stands where argv[0] does, so parsing starts at --quiet.
    std::vector<std::string> v = {"IndexBuild", "--quiet", "--enzyme", req.strEnzyme, "--cleave-way", req.strCleaveWay,
                                  "--missed", std::to_string(req.nMissed)};
    auto fnAdd = [&](const char *szOption, const std::string &strValue) {
        v.push_back(szOption);
        v.push_back(strValue);
    };
    // 17 significant digits let a double survive the trip through text unchanged, where
    // std::to_string would stop at six decimals; 400 still prints as "400".
    auto fnNumber = [](double df) {
        std::ostringstream os;
        os.precision(17);
        os << df;
        return os.str();
    };
    // An unset optional adds no option at all, which leaves the choice to the command's own
    // parsing instead of repeating a default here.
    if (req.nMinLen)
        fnAdd("--min-len", std::to_string(*req.nMinLen));
    if (req.nMaxLen)
        fnAdd("--max-len", std::to_string(*req.nMaxLen));
    if (req.dfMinMass)
        fnAdd("--min-mass", fnNumber(*req.dfMinMass));
    if (req.dfMaxMass)
        fnAdd("--max-mass", fnNumber(*req.dfMaxMass));
    if (req.nMemoryMiB)
        fnAdd("--memory", std::to_string(*req.nMemoryMiB));
    if (req.nThreads)
        fnAdd("--threads", std::to_string(*req.nThreads));
    if (req.strFlow)
        fnAdd("--flow", *req.strFlow);
    if (req.strName)
        fnAdd("--name", *req.strName);
    if (req.strAA)
        fnAdd("--aa", *req.strAA);
    if (req.bAverage)
        v.push_back("--average");
    if (req.bMass2Pep)
        v.push_back("--mass2pep");
    v.push_back(req.strFasta);
    return v;
}

// The command's own lines for a person, without its name and the help hint.
std::string Message(const std::string &strCaptured)
{
    std::istringstream in(strCaptured);
    std::string strLine, strOut;
    const std::string strName = "IndexBuild: ";
    while (std::getline(in, strLine)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // From "IndexBuild: no such enzyme" followed by an unprefixed hint, only "no such enzyme"
        // is kept.
        if (strLine.rfind(strName, 0) != 0)
            continue;
        strLine.erase(0, strName.size());
        strOut += (strOut.empty() ? "" : "\n") + strLine;
    }
    return strOut.empty() ? "the build failed" : strOut;
}

// One build at a time in a process: the command's streams and progress hook are the process's.
std::mutex g_mutexBuild;

} // namespace

std::string BuildIndex(const CBuildRequest &req, py::object progress)
{
    std::vector<std::string> vArgs = Arguments(req);
    std::vector<char *> vArgv;
    // The pointers refer to the strings inside vArgs, so vArgs must stay alive and unchanged until
    // RunIndexBuild returns.
    for (std::string &str : vArgs)
        vArgv.push_back(str.data());
    // As for main, a null pointer closes the array and is not counted in nArgc.
    vArgv.push_back(nullptr);
    const int nArgc = static_cast<int>(vArgs.size());

    std::error_code ec;
    // The error_code overload does not throw on a file system error; such a path counts as absent.
    if (!std::filesystem::exists(req.strFasta, ec)) {
        // Given three arguments, OSError types fill errno, strerror and filename, so Python
        // callers can read them as attributes.
        PyErr_SetObject(PyExc_FileNotFoundError, py::make_tuple(ENOENT, "no database file", req.strFasta).ptr());
        throw py::error_already_set();
    }
    // Where the index will be, resolved as the command resolves it (a usage error is raised here).
    std::string strMeta;
    Guarded("cannot build an index of " + req.strFasta, [&] {
        const CBuildPlan plan = MakeBuildPlan(ParseBuildArgs(nArgc, vArgv.data()));
        strMeta = plan.strWorkDir + MetaName(plan);
    });

    py::object error; // a failure of the progress callback, raised after the build
    int nStatus = 0;
    std::string strCaptured;
    {
        // The GIL must go before the lock is awaited: a thread waiting with the GIL held would
        // block the running build's progress callback, and neither could go on. At the end of the
        // scope the lock is released first and the GIL taken back after it.
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(g_mutexBuild);
        if (!progress.is_none())
            SetBuildProgressHook([&](const PeptideIndex::CBuildProgress &st) {
                py::gil_scoped_acquire acquire;
                // After the first failure the callback is not called again, but the build itself
                // runs to its end.
                if (error)
                    return;
                try {
                    progress(PhaseName(st.ePhase), st.tRange, st.tRangeNum, st.tDone, st.tTotal);
                } catch (py::error_already_set &e) {
                    // Takes a reference of its own, since e ends with this handler; the GIL is
                    // held here, as reference counts require.
                    error = py::reinterpret_borrow<py::object>(e.value());
                }
            });
        {
            suitetools::CStreamRedirect out(suitetools::CStreamRedirect::Stream::Out,
                                            suitetools::CStreamRedirect::Target::Capture);
            suitetools::CStreamRedirect err(suitetools::CStreamRedirect::Stream::Err,
                                            suitetools::CStreamRedirect::Target::Capture);
            nStatus = RunIndexBuild(nArgc, vArgv.data());
            err.Restore();
            out.Restore();
            strCaptured = out.Text() + err.Text();
        }
        // The hook refers to locals of this call, so it is removed before they go and while the
        // lock still keeps other builds out.
        SetBuildProgressHook(nullptr);
    }
    if (error) {
        PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
        throw py::error_already_set();
    }
    // Status 2 is reported as a refused option, any other nonzero status as a failed build.
    if (nStatus == 2)
        throw py::value_error(Message(strCaptured));
    if (nStatus != 0) {
        PyErr_SetString(BuildErrorType(), Message(strCaptured).c_str());
        throw py::error_already_set();
    }
    return strMeta;
}

} // namespace pyindex
