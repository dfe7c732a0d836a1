/*
 * Pins down the exact text of error traces and the exception types that carry them. A CErrInfo
 * formats one level, GuardErr and GuardErrQuiet catch what their body throws and rethrow it with
 * their own level appended, and the ThrowErr functions start the chain. The innermost level
 * therefore comes first in the text, and the tests compare whole strings, tabs and line ends
 * included.
 */
#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/testsupport/OutputCapture.h>

#include <gtest/gtest.h>

using proteomics_sdk::CErrInfo;
using proteomics_sdk::GuardErr;

TEST(ErrInfo, FreshRecordIsOneLine)
{
    CErrInfo err("CPepFilter", "SetMinPepMass", "Mass invalid");
    // Appending an empty string adds no detail line, while an empty message still leaves the blank
    // after "()".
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
    // The inner trace travels as the text of an exception; Get(e) puts that text first and the
    // outer record's own lines after it.
    std::runtime_error e(inner.Get());
    EXPECT_EQ(outer.Get(e), "\t  at CPepFilter::SetMinPepMass() Mass invalid\n"
                            "\t\t  lfMinMass = 350\n"
                            "\t  at CDigestSimulator::DigestPros() \n"
                            "\t\t  strProteinSQ = MKAR\n");
}

TEST(ErrInfo, GuardsAddOneLinePerLevelAndConvertForeignExceptions)
{
    // The middle level has no details to add, so it uses the overload without a callback.
    auto inner = [] {
        GuardErr("B", "Middle", "", "Caught an unkown exception!", [] {
            proteomics_sdk::ThrowErr(CErrInfo("A", "Inner", "bad"));
        });
    };
    try {
        // The callback taking a CErrInfo adds details to the outer level. The fallback text is
        // absent from the result because a standard exception supplies its own.
        GuardErr("C", "Outer", "", "Caught an unkown exception!", [](CErrInfo &e) { e.Append("x = 1"); }, inner);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "\t  at A::Inner() bad\n\t  at B::Middle() \n\t  at C::Outer() \n\t\t  x = 1\n");
    }
    try {
        // An int has no text to carry on, so the fallback message takes its place and the caller
        // still gets a std::runtime_error.
        GuardErr("C", "Outer", "", "Caught an unkown exception!", [] { throw 42; });
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "\t  at C::Outer() Caught an unkown exception!\n");
    }
}

namespace {

using namespace proteomics_sdk;

// Throws Error from two guarded levels (written, then quiet) and reports the
// kind and text that reach the caller.
template <class Error>
void ExpectKindSurvivesGuards()
{
    const std::string strTrace = "\t  at A::Inner() bad\n\t  at B::Middle() \n\t\t  n = 1\n\t  at C::Outer() \n";
    // Capture has to start before the throw, since the failure itself already writes to the error
    // stream.
    suitetest::COutputCapture err(suitetest::COutputCapture::EStream::Err);
    try {
        GuardErrQuiet("C", "Outer", "", "Unknown Error!", [] {
            GuardErr("B", "Middle", "", "Caught an unkown exception!", [](CErrInfo &e) { e.Append("n = 1"); },
                     [] { ThrowErrAs<Error>(CErrInfo("A", "Inner", "bad")); });
        });
        // Reached only if both guards swallowed the exception.
        ADD_FAILURE() << "nothing thrown";
    } catch (const Error &e) {
        // This handler stands before the std::exception one, so an Error that keeps its type lands
        // here and one that was turned into another type falls through to the next.
        EXPECT_EQ(e.what(), strTrace); // the text of a plain runtime error, unchanged
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the kind was lost: " << e.what();
    }
    // Written once by the failure, once by the writing level; the quiet level writes nothing.
    EXPECT_EQ(err.Stop(), "\t  at A::Inner() bad\n\n\t  at A::Inner() bad\n\t  at B::Middle() \n\t\t  n = 1\n\n");
}

} // namespace

TEST(ErrInfo, FailureKindsSurviveTheGuardingLevelsWithTheirText)
{
    // With the base type, the first handler would accept derived kinds too, so this run mainly
    // checks the text and the output.
    ExpectKindSurvivesGuards<std::runtime_error>();
    ExpectKindSurvivesGuards<CDatabaseChangedError>();
    ExpectKindSurvivesGuards<CEmptyRangeError>();
    ExpectKindSurvivesGuards<CDamagedIndexError>();
    ExpectKindSurvivesGuards<CMissingMass2PepError>();
    ExpectKindSurvivesGuards<CUsageError>();
}

TEST(ErrInfo, KindsAreRuntimeErrorsAndDoNotPassForEachOther)
{
    try {
        ThrowErrQuietAs<CDatabaseChangedError>(CErrInfo("A", "M", "changed"));
    } catch (const CEmptyRangeError &) {
        ADD_FAILURE() << "caught as another kind";
    } catch (const std::runtime_error &e) {
        // Caught through the base class, the object must still have its derived type: it was
        // neither sliced nor rebuilt as a plain runtime error.
        EXPECT_NE(dynamic_cast<const CDatabaseChangedError *>(&e), nullptr);
        EXPECT_STREQ(e.what(), "\t  at A::M() changed\n");
    }
    // A foreign exception under a kinded one's guard is no kind at all.
    try {
        // The CKindedError handler comes first because a kind would also match std::runtime_error.
        GuardErrQuiet("C", "Outer", "", "Unknown Error!", [] { throw 42; });
    } catch (const CKindedError &) {
        ADD_FAILURE() << "a foreign exception became a kind";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "\t  at C::Outer() Unknown Error!\n");
    }
}
