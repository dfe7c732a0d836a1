/*
 * Maps C++ failures to Python exceptions and keeps std::cerr quiet meanwhile. RegisterErrors has
 * to run before the other functions, because they raise the types it stores in the globals.
 * RaiseCurrent rethrows the exception being handled and picks the Python type and message by its
 * C++ type. CCerrSink swaps the buffer of std::cerr for its own lifetime.
 */
#include <peptideindex/python/PyErrors.h>

#include <peptideindex/common/Failures.h>
#include <peptideindex/tools/common/LibraryErrors.h>

#include <iostream>
#include <new>
#include <stdexcept>

namespace py = pybind11;

namespace pyindex {

namespace {

// The Python types, created once when the module loads and kept for its life.
PyObject *g_pError = nullptr;
PyObject *g_pDamaged = nullptr;
PyObject *g_pChanged = nullptr;
PyObject *g_pNoMass2Pep = nullptr;
PyObject *g_pBuild = nullptr;

// The reference returned by the creation call stays with the caller, which stores it in a global
// and does not release it.
PyObject *NewType(py::module_ &m, const char *szName, PyObject *pBase, const char *szDoc)
{
    // Python wants the dotted form, such as "peptideindex.BuildError", and takes the type's module
    // from the part before the last dot.
    const std::string strQualified = std::string("peptideindex.") + szName;
    PyObject *pType = PyErr_NewExceptionWithDoc(strQualified.c_str(), szDoc, pBase, nullptr);
    if (!pType)
        throw py::error_already_set();
    m.attr(szName) = py::handle(pType); // the module holds a reference too
    return pType;
}

// error_already_set picks up the Python error just set, so the two statements must stay in this
// order.
[[noreturn]] void Raise(PyObject *pType, const std::string &strMessage)
{
    PyErr_SetString(pType, strMessage.c_str());
    throw py::error_already_set();
}

} // namespace

void RegisterErrors(py::module_ &m)
{
    // Created first, since the other four take it as their base; except Error then catches them
    // all, and so does except RuntimeError.
    g_pError = NewType(m, "Error", PyExc_RuntimeError, "Base of the failures this module raises.");
    g_pDamaged = NewType(m, "DamagedIndexError", g_pError,
                         "An index file is damaged: its parts disagree, or a record names what is not there.");
    g_pChanged = NewType(m, "DatabaseChangedError", g_pError,
                         "The protein database beside the index is not the one the index was built from.");
    g_pNoMass2Pep = NewType(m, "MissingMass2PepError", g_pError,
                            "The index has no mass-to-peptide index (build with mass2pep=True).");
    g_pBuild = NewType(m, "BuildError", g_pError, "A build failed; no usable index was written.");
}

// Null until RegisterErrors has run; the reference is borrowed.
PyObject *BuildErrorType() { return g_pBuild; }

void RaiseCurrent(const std::string &strWhat)
{
    try {
        // Needs an exception in flight: with none, a bare throw ends the process. What a handler
        // below throws is not caught by its sibling handlers.
        throw;
    } catch (const proteomics_sdk::CDatabaseChangedError &e) {
        Raise(g_pChanged, "the database beside the index changed after the index was built; rebuild the index, or "
                          "put back the database it was built from (" +
                              suitetools::InnermostFailure(e.what()) + ")");
    } catch (const proteomics_sdk::CDamagedIndexError &e) {
        Raise(g_pDamaged, strWhat + ": the index is damaged; rebuild it (" + suitetools::InnermostFailure(e.what()) +
                              ")");
    } catch (const proteomics_sdk::CMissingMass2PepError &e) {
        Raise(g_pNoMass2Pep, "the index has no mass-to-peptide index; build it with mass2pep=True (" +
                                 suitetools::InnermostFailure(e.what()) + ")");
    } catch (const proteomics_sdk::CUsageError &e) {
        // Passed on word for word, without strWhat.
        Raise(PyExc_ValueError, e.what());
    } catch (const std::out_of_range &e) {
        // Must stand before logic_error, its base class, or a bad index would arrive as
        // ValueError.
        Raise(PyExc_IndexError, e.what());
    } catch (const std::logic_error &e) {
        Raise(PyExc_ValueError, e.what());
    } catch (const std::bad_alloc &) {
        Raise(PyExc_MemoryError, strWhat + ": out of memory");
    } catch (const std::exception &e) {
        Raise(g_pError, strWhat + ": " + suitetools::InnermostFailure(e.what()));
    } catch (...) {
        Raise(g_pError, strWhat + ": an unknown failure");
    }
}

// m_buf is declared before m_pOld, so it is already constructed when std::cerr is pointed at it.
CCerrSink::CCerrSink() : m_pOld(std::cerr.rdbuf(&m_buf)) {}

// The body runs before the members are destroyed, so std::cerr leaves m_buf while it still exists.
// Nested sinks must end in reverse order.
CCerrSink::~CCerrSink() { std::cerr.rdbuf(m_pOld); }

} // namespace pyindex
