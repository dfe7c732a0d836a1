/*
 * Pins down CPepFilter through its public calls alone: which length, mass and missed cleavage
 * triples pass, what its setters refuse and with which text, and what happens when the minimum
 * exceeds the maximum. Each test builds its own filter, so limits set in one do not reach another.
 */
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/chemistry/PepFilter.h>

#include <gtest/gtest.h>

#include <functional>

using PeptideIndex::CPepFilter;

TEST(PepFilter, IsPassedOnTheDefaultWindow)
{
    CPepFilter f;
    // The window is closed at both ends, so 4 and 100 pass while 3 and 101 fail. Length 0 with
    // mass 0.0 passes although both lie below the minimum; either zero alone does not.
    struct Case {
        uint32_t tLen;
        double lfMass;
        uint32_t tMiss;
        bool bPass;
    } cases[] = {
        {4, 400.0, 3, true},   {100, 10000.0, 0, true}, {3, 500.0, 0, false}, {101, 500.0, 0, false},
        {10, 399.99, 0, false}, {10, 500.0, 4, false},  {0, 0.0, 0, true},    {0, 50.0, 0, false},
        {3, 0.0, 0, false},    {10, 10000.01, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.IsPassed(c.tLen, c.lfMass, c.tMiss), c.bPass) << c.tLen << " " << c.lfMass << " " << c.tMiss;
}

TEST(PepFilter, SettersValidateAndReportExactTexts)
{
    CPepFilter f;
    // The limits themselves are legal values, so none of these four calls may fail.
    f.SetMinPepMass(400.0);
    f.SetMaxPepMass(10000.0);
    f.SetMinPepLength(4);
    f.SetMaxPepLength(100);
    // Masses are printed without decimals and a half goes up: 399.9 shows as 400 and 10000.5 as
    // 10001.
    struct Case {
        std::function<void(CPepFilter &)> fn;
        const char *szText;
    } cases[] = {
        {[](CPepFilter &x) { x.SetMinPepMass(399.9); }, "\t  at CPepFilter::SetMinPepMass() Mass invalid\n\t\t  lfMinMass = 400\n"},
        {[](CPepFilter &x) { x.SetMinPepMass(350.2); }, "\t  at CPepFilter::SetMinPepMass() Mass invalid\n\t\t  lfMinMass = 350\n"},
        {[](CPepFilter &x) { x.SetMaxPepMass(10000.5); }, "\t  at CPepFilter::SetMaxPepMass() Mass invalid\n\t\t  lfMaxMass = 10001\n"},
        {[](CPepFilter &x) { x.SetMinPepMassAllowed(1.0); }, "\t  at CPepFilter::SetMinPepMassAllowed() Mass invalid\n\t\t  lfMinMass = 1\n"},
        {[](CPepFilter &x) { x.SetMaxPepMassAllowed(20000.0); }, "\t  at CPepFilter::SetMaxPepMassAllowed() Mass invalid\n\t\t  lfMaxMass = 20000\n"},
        {[](CPepFilter &x) { x.SetMinPepLength(3); }, "\t  at CPepFilter::SetMinPepLength() Length invalid\n\t\t  tMax = 3\n"},
        {[](CPepFilter &x) { x.SetMaxPepLength(101); }, "\t  at CPepFilter::SetMaxPepLength() Length invalid\n\t\t  tMax = 101\n"},
    };
    for (const Case &c : cases) {
        const suitetest::CFailure failure = suitetest::CatchFailure([&] { c.fn(f); });
        EXPECT_EQ(failure.strWhat, c.szText);
        EXPECT_EQ(failure.strErr, failure.strWhat + "\n") << "also written to stderr, once";
    }
    // The same filter took every refused value above, so these show that a failed setter changes
    // nothing.
    EXPECT_EQ(f.GetMinPepMass(), 400.0);
    EXPECT_EQ(f.GetMaxPepMass(), 10000.0);
    EXPECT_EQ(f.GetMinPepLength(), 4u);
    EXPECT_EQ(f.GetMaxPepLength(), 100u);
}

TEST(PepFilter, MinAboveMaxIsAcceptedAndPassesNothing)
{
    CPepFilter f;
    f.SetMaxPepLength(20);
    f.SetMinPepLength(50);
    for (uint32_t t = 1; t <= 100; ++t)
        EXPECT_FALSE(f.IsPassed(t, 0.0, 0));
    // The zero length and mass pair is still held to the missed cleavage limit: 1 fails at limit
    // 0, 1000 passes at limit 1000.
    f.SetMaxMissedClvg(0);
    EXPECT_FALSE(f.IsPassed(0, 0.0, 1));
    f.SetMaxMissedClvg(1000);
    EXPECT_TRUE(f.IsPassed(0, 0.0, 1000));
}
