#include "ErrInfo.h"

#include <gtest/gtest.h>

using proteomics_sdk::CErrInfo;
using proteomics_sdk::GuardErr;

TEST(ErrInfo, FreshRecordIsOneLine)
{
    CErrInfo err("CPepFilter", "SetMinPepMass", "Mass invalid");
    err.Append("");
    EXPECT_EQ(err.Get(), "\t  at CPepFilter::SetMinPepMass() Mass invalid\n");
    CErrInfo empty("C", "M", "");
    EXPECT_EQ(empty.Get(), "\t  at C::M() \n");
}

TEST(ErrInfo, WrappedTextReadsLikeATrace)
{
    CErrInfo inner("CPepFilter", "SetMinPepMass", "Mass invalid");
    inner.Append("lfMinMass = 350");
    CErrInfo outer("CDigestSimulator", "DigestPros", "");
    outer.Append("strProteinSQ = MKAR");
    std::runtime_error e(inner.Get());
    EXPECT_EQ(outer.Get(e), "\t  at CPepFilter::SetMinPepMass() Mass invalid\n"
                            "\t\t  lfMinMass = 350\n"
                            "\t  at CDigestSimulator::DigestPros() \n"
                            "\t\t  strProteinSQ = MKAR\n");
}

TEST(ErrInfo, GuardsAddOneLinePerLevelAndConvertForeignExceptions)
{
    auto inner = [] {
        GuardErr("B", "Middle", "", "Caught an unkown exception!", [] {
            proteomics_sdk::ThrowErr(CErrInfo("A", "Inner", "bad"));
        });
    };
    try {
        GuardErr("C", "Outer", "", "Caught an unkown exception!", [](CErrInfo &e) { e.Append("x = 1"); }, inner);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "\t  at A::Inner() bad\n\t  at B::Middle() \n\t  at C::Outer() \n\t\t  x = 1\n");
    }
    try {
        GuardErr("C", "Outer", "", "Caught an unkown exception!", [] { throw 42; });
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "\t  at C::Outer() Caught an unkown exception!\n");
    }
}
