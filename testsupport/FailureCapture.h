#ifndef SUITETEST_FAILURECAPTURE_H
#define SUITETEST_FAILURECAPTURE_H

// What a failing call left behind: whether it threw, the exception's text and
// what it wrote to the standard error stream meanwhile. The checks on these
// (written once, written not at all, exact text) stay with each test.

#include <peptideindex/testsupport/OutputCapture.h>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace suitetest {

struct CFailure {
    bool bThrown = false;
    std::string strWhat;
    std::string strErr;
};

// Libraries of the failure convention throw std::runtime_error; anything else
// leaves this call as it came.
inline CFailure CatchFailure(const std::function<void()> &fn)
{
    CFailure failure;
    COutputCapture capture(COutputCapture::EStream::Err);
    try {
        fn();
    } catch (const std::runtime_error &e) {
        failure.bThrown = true;
        failure.strWhat = e.what();
    }
    failure.strErr = capture.Stop();
    return failure;
}

// The plug-ins throw a std::exception that must not be a std::runtime_error
// (callers tell the two apart); one that is counts as a test failure here.
inline CFailure CatchPluginFailure(const std::function<void()> &fn)
{
    CFailure failure;
    COutputCapture capture(COutputCapture::EStream::Err);
    try {
        fn();
    } catch (const std::runtime_error &e) {
        ADD_FAILURE() << "a std::runtime_error left the plug-in: " << e.what();
        failure.bThrown = true;
        failure.strWhat = e.what();
    } catch (const std::exception &e) {
        failure.bThrown = true;
        failure.strWhat = e.what();
    }
    failure.strErr = capture.Stop();
    return failure;
}

} // namespace suitetest

#endif
