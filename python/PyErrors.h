#ifndef PYTHON_PYERRORS_H
#define PYTHON_PYERRORS_H

// Failures cross into Python as exceptions that carry the one message a
// command would print; the libraries' traces, which they write to the error
// stream as they unwind, are kept off the interpreter's stderr.

#include <pybind11/pybind11.h>

#include <functional>
#include <sstream>
#include <string>

namespace pyindex {

// Registers peptideindex.Error and its kinds in the module.
void RegisterErrors(pybind11::module_ &m);

// Raises Python's kind for the current C++ exception; strWhat says what was
// being done ("cannot read the index x.meta") when the failure has no advice
// of its own. Call from a catch block.
[[noreturn]] void RaiseCurrent(const std::string &strWhat);

// The Python type of failed builds.
PyObject *BuildErrorType();

// Sends std::cerr to a buffer while it lives (the libraries write traces there).
class CCerrSink {
public:
    CCerrSink();
    ~CCerrSink();
    CCerrSink(const CCerrSink &) = delete;
    CCerrSink &operator=(const CCerrSink &) = delete;

private:
    std::stringbuf m_buf;
    std::streambuf *m_pOld;
};

// Runs fn with the traces sunk, turning any failure into the Python kind.
template <class Fn>
auto Guarded(const std::string &strWhat, Fn fn) -> decltype(fn())
{
    CCerrSink sink;
    try {
        return fn();
    } catch (const pybind11::error_already_set &) {
        throw;
    } catch (const pybind11::builtin_exception &) {
        throw;
    } catch (...) {
        RaiseCurrent(strWhat);
    }
}

} // namespace pyindex

#endif
