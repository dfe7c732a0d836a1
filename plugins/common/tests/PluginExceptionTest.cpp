#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "PluginException.h"

using proteomics_sdk::CErrInfo;
using proteomics_sdk::CPluginException;
using proteomics_sdk::GuardPlugin;

static_assert(std::is_base_of_v<std::exception, CPluginException>);
static_assert(!std::is_base_of_v<std::runtime_error, CPluginException>);

namespace {

// Captures std::cerr and std::cout while alive.
class CStreamCapture {
public:
    CStreamCapture() : m_pErr(std::cerr.rdbuf(m_ssErr.rdbuf())), m_pOut(std::cout.rdbuf(m_ssOut.rdbuf())) {}
    ~CStreamCapture()
    {
        std::cerr.rdbuf(m_pErr);
        std::cout.rdbuf(m_pOut);
    }
    std::string Text() const { return m_ssErr.str() + m_ssOut.str(); }

private:
    std::ostringstream m_ssErr, m_ssOut;
    std::streambuf *m_pErr, *m_pOut;
};

std::string CaughtText(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::runtime_error &) {
        ADD_FAILURE() << "a runtime_error escaped";
    } catch (const std::exception &e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return "";
}

} // namespace

TEST(PluginGuard, WrapsStandardExceptionSilentlyWithContext)
{
    CStreamCapture capture;
    const std::string strText = CaughtText([] {
        GuardPlugin(
            "CFastaReader", "ReadNextProtein",
            [](CErrInfo &err) {
                err.Append("strAC: P1");
                err.Append("");
            },
            [] { throw std::out_of_range("bad pos"); });
    });
    EXPECT_EQ(strText, "bad pos\t  at CFastaReader::ReadNextProtein() \n\t\t  strAC: P1\n");
    EXPECT_EQ(capture.Text(), "");
}

TEST(PluginGuard, NestedLevelsStackInnermostFirstAndForeignExceptionsAreWrapped)
{
    const std::string strText = CaughtText([] {
        GuardPlugin("COuter", "Outer", [] { GuardPlugin("CInner", "Inner", [] { throw 7; }); });
    });
    EXPECT_EQ(strText, "\t  at CInner::Inner() \n\t  at COuter::Outer() \n");
}

TEST(PluginGuard, PassesResultThrough)
{
    EXPECT_EQ(GuardPlugin("C", "M", [] { return 5; }), 5);
}
