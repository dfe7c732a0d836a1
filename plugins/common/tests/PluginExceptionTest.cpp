/*
 * Pins down how GuardPlugin turns an exception into CPluginException text: the exact layout, the
 * stacking of nested levels and the silence on output streams. It also fixes the base class of the
 * exception and that a normal result passes through.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/plugins/common/PluginException.h>

using proteomics_sdk::CErrInfo;
using proteomics_sdk::CPluginException;
using proteomics_sdk::GuardPlugin;
using suitetest::CatchPluginFailure;
using suitetest::COutputCapture;

static_assert(std::is_base_of_v<std::exception, CPluginException>);
static_assert(!std::is_base_of_v<std::runtime_error, CPluginException>);

TEST(PluginGuard, WrapsStandardExceptionSilentlyWithContext)
{
    COutputCapture out(COutputCapture::EStream::Out);
    const suitetest::CFailure failure = CatchPluginFailure([] {
        GuardPlugin(
            "CFastaReader", "ReadNextProtein",
            [](CErrInfo &err) {
                err.Append("strAC: P1");
                // An empty context line must leave no trace in the expected text.
                err.Append("");
            },
            [] { throw std::out_of_range("bad pos"); });
    });
    EXPECT_EQ(failure.strWhat, "bad pos\t  at CFastaReader::ReadNextProtein() \n\t\t  strAC: P1\n");
    EXPECT_EQ(failure.strErr, "");
    EXPECT_EQ(out.Stop(), "");
}

TEST(PluginGuard, NestedLevelsStackInnermostFirstAndForeignExceptionsAreWrapped)
{
    const std::string strText = CatchPluginFailure([] {
        // An int carries no message, so the text starts with the inner "at" line. The outer guard
        // then catches a CPluginException and puts its own line after that text.
        GuardPlugin("COuter", "Outer", [] { GuardPlugin("CInner", "Inner", [] { throw 7; }); });
    }).strWhat;
    EXPECT_EQ(strText, "\t  at CInner::Inner() \n\t  at COuter::Outer() \n");
}

TEST(PluginGuard, PassesResultThrough)
{
    EXPECT_EQ(GuardPlugin("C", "M", [] { return 5; }), 5);
}
