/*
 * Tests how COptionTool reads a key from an ini file: which line matches, what happens when the
 * file is missing, and how long values, long lines and binary content are handled. Most tests
 * write a file into a scratch folder and go through Read, which also watches for writes past the
 * buffer. The missing-file test calls the tool directly, because it needs the exception and the
 * buffer afterwards.
 */
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/common/OptionTool.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using proteomics_sdk::COptionTool;

namespace {

// Looks szKey up in section "aa" with a buffer of nSize bytes and returns the text up to the first
// NUL.
std::string Read(const std::string &strPath, const char *szKey, const char *szDefault = "dflt", int nSize = 256)
{
    COptionTool tool(strPath.c_str(), "aa");
    // Eight '#' bytes follow the nSize bytes the tool is told about; any change to them shows an
    // overrun.
    std::string buf(static_cast<size_t>(nSize) + 8, '#');
    tool._GetPrivateProfileString(tool.m_strApp, szKey, szDefault, &buf[0], nSize, tool.m_strFile);
    EXPECT_EQ(buf.substr(static_cast<size_t>(nSize)), std::string(8, '#')) << "wrote past the buffer";
    return std::string(buf.c_str());
}

} // namespace

TEST(OptionTool, KeyLookupRules)
{
    suitetest::CScratchDir dir;
    // The keys are placed so that each rule has its own witness: A stands before the header, C
    // occurs twice, and D is found only if the search runs on past "[other]".
    std::string strPath = dir.Write("rules.ini", "A=before header\n"
                                                 " [aa]\n"
                                                 "[aa] trailing ignored\n"
                                                 "; comment\n"
                                                 "B = spaced\n"
                                                 "C=  inner  blanks \r\n"
                                                 "[other]\n"
                                                 "D=later section\n"
                                                 "C=second\n"
                                                 "E=a=b\n");
    struct Case {
        const char *szKey;
        const char *szExpected;
    } cases[] = {
        {"A", "dflt"},               // before the header
        {"B", "dflt"},               // blanks around "=" do not match
        {"C", "  inner  blanks "},   // first match wins; only line ends stripped
        {"D", "later section"},      // sections are not observed after the header
        {"E", "a=b"},
        {"E=a", "b"},                // a key holding "=" still matches by position
        {"missing", "dflt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Read(strPath, c.szKey), c.szExpected) << c.szKey;
}

TEST(OptionTool, MissingFileThrowsWithoutWritingAndLeavesDefault)
{
    COptionTool tool("/nonexistent/dir/aa.ini", "aa");
    // The old content proves that the default is copied in even though the call ends in an
    // exception.
    char buf[16] = "junk";
    const suitetest::CFailure failure = suitetest::CatchFailure(
        [&] { tool._GetPrivateProfileString("aa", "total", "def", buf, sizeof buf, tool.m_strFile); });
    EXPECT_TRUE(failure.bThrown);
    EXPECT_EQ(failure.strWhat, "\t  at COptionTool::_GetPrivateProfileString() cannot find the file.\n");
    // The failure must not print anything; reporting is left to the caller.
    EXPECT_EQ(failure.strErr, "");
    EXPECT_STREQ(buf, "def");
}

TEST(OptionTool, LongValuesAreTruncatedToTheBuffer)
{
    suitetest::CScratchDir dir;
    std::string strPath = dir.Write("long.ini", "[aa]\nK=" + std::string(300, 'x') + "\n");
    // One byte is kept for the terminator: size 10 leaves nine characters, and size 1 leaves an
    // empty string.
    EXPECT_EQ(Read(strPath, "K", "", 10), std::string(9, 'x'));
    EXPECT_EQ(Read(strPath, "K", "", 1), "");
}

TEST(OptionTool, OverlongLinesAreReadInPieces)
{
    // The tail of an overlong line is read as a line of its own, so a key
    // hidden there is found, while the line's own key keeps only its first piece.
    std::string strLong = "K=" + std::string(COptionTool::LINE_MAX_CHARS - 2, 'y') + "T=tail\n";
    suitetest::CScratchDir dir;
    std::string strPath = dir.Write("overlong.ini", "[aa]\n" + strLong);
    EXPECT_EQ(Read(strPath, "T"), "tail");
    // The large buffer ensures that the line limit, not the buffer size, cuts the value.
    EXPECT_EQ(Read(strPath, "K", "", 100000).size(), COptionTool::LINE_MAX_CHARS - 2);
}

TEST(OptionTool, BinaryGarbageGivesDefaults)
{
    // The explicit length of 12 is needed because the first byte is NUL, which would otherwise end
    // the string at once.
    std::string strGarbage("\0\x01\xff[a\n=\0=\n\x80\x90", 12);
    suitetest::CScratchDir dir;
    std::string strPath = dir.Write("garbage.ini", strGarbage);
    EXPECT_EQ(Read(strPath, "total"), "dflt");
}
