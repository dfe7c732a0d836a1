// Query files: reading with defaults, writing, and the configuration look-ups.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <peptideindex/IndexPeek/ACEConfigTool.h>
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>
#include <peptideindex/IndexPeek/pquery.h>

namespace {

// The seventeen members in declaration order, numbers as text, for whole-record comparison.
std::vector<std::string> Fields(const _PQUERY &st)
{
    // The four strings come first and the thirteen numbers after them, so index 4 is tMinMass.
    // DEFAULTS relies on this order, and a member added here needs an entry at the same position
    // there.
    std::vector<std::string> v = {st.strResult, st.strMetaName, st.strPath, st.strSubString};
    for (uint32_t t : {st.tMinMass, st.tMaxMass, st.tMinLen, st.tMaxLen, st.tMissCleaveSites, st.tShowMass,
                       st.tShowSQ, st.tShowLen, st.tShowMissCleaveSites, st.tShowPep2Pro, st.tShowSQEX, st.tPepMap,
                       st.tProMap})
        v.push_back(std::to_string(t));
    return v;
}

// Read against Fields: result name "test.txt", three empty strings, masses 400 to 10000, lengths 4
// to 100, 2 missed cleavage sites, then eight switches of which only tShowSQEX is 0.
const std::vector<std::string> DEFAULTS = {"test.txt", "", "", "", "400", "10000", "4", "100", "2",
                                           "1", "1", "1", "1", "1", "0", "1", "1"};

_PQUERY Read(const std::string &strPath)
{
    // A new CPQuery for each read keeps values from an earlier file out of the result.
    CPQuery q;
    q.ReadPQuery(strPath);
    return q.GetPQuery();
}

} // namespace

TEST(PQueryTest, MissingFileOrSectionGivesEveryDefault)
{
    suitetest::CScratchDir dir;
    EXPECT_EQ(Fields(Read(dir.Dir() + "absent.pquery")), DEFAULTS);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Read opens it. Its keys are valid names under the wrong section, so a look-up
    // that ignored sections would return x.txt and 5.
    std::ofstream(dir.Dir() + "other.pquery") << "[other]\nresult_file = x.txt\nmin_mass = 5\n";
    EXPECT_EQ(Fields(Read(dir.Dir() + "other.pquery")), DEFAULTS);
}

// The "test.txt" default applies only when the whole section is missing. Once [query] exists, an
// absent string key reads as empty, while an absent number still gets its default.
TEST(PQueryTest, SectionWithoutResultFileGivesEmptyResultButNumericDefaults)
{
    suitetest::CScratchDir dir;
    std::ofstream(dir.Dir() + "q.pquery") << "[query]\npath = /data/\n";
    const _PQUERY st = Read(dir.Dir() + "q.pquery");
    EXPECT_EQ(st.strResult, "");
    EXPECT_EQ(st.strPath, "/data/");
    EXPECT_EQ(st.tMinMass, 400u);
    EXPECT_EQ(st.tShowSQEX, 0u);
}

TEST(PQueryTest, NumericValuesParseLikeAtoi)
{
    suitetest::CScratchDir dir;
    const struct {
        const char *szValue;
        uint32_t tExpect;
    } aCases[] = {
        {"12.7", 12}, {"abc", 0}, {"", 400}, {"-1", 4294967295u}, {"  800  ", 800}, {"+7x", 7},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.szValue);
        // Opening an ofstream truncates by default, so each case replaces the file of the case
        // before it.
        std::ofstream(dir.Dir() + "q.pquery") << "[query]\nmin_mass = " << c.szValue << "\n";
        EXPECT_EQ(Read(dir.Dir() + "q.pquery").tMinMass, c.tExpect);
    }
}

// All values but tShowLen and tShowPep2Pro differ from the defaults, so nearly any member lost in
// writing or reading shows up in the last comparison.
TEST(PQueryTest, WrittenFileHasItsLayoutAndReadsBack)
{
    suitetest::CScratchDir dir;
    _PQUERY st;
    st.strResult = "out.txt";
    st.strMetaName = "DB.Trypsin.mono.meta";
    st.strPath = "/idx/";
    st.strSubString = "PEP";
    st.tMinMass = 1000;
    st.tMaxMass = 1001;
    st.tMinLen = 5;
    st.tMaxLen = 30;
    st.tMissCleaveSites = 1;
    st.tShowMass = 2;
    st.tShowSQ = 0;
    st.tShowLen = 1;
    st.tShowMissCleaveSites = 0;
    st.tShowPep2Pro = 1;
    // Together with tShowMass = 2 this shows that the switches travel as plain numbers and are not
    // reduced to 0 or 1.
    st.tShowSQEX = 3;
    st.tPepMap = 0;
    // The default is 1, so a look-up that missed the written key would read back 1 and fail the
    // test.
    st.tProMap = 0;
    CPQuery q;
    q.SetPQuery(st);
    q.WritePQuery(dir.Dir() + "q.pquery");
    // The text is compared exactly, so key order counts. It differs from the member order: path
    // precedes meta_name, and the lengths precede the masses.
    EXPECT_EQ(suitetest::ReadFile(dir.Dir() + "q.pquery"), "[query]\n"
                                                "result_file = out.txt\n"
                                                "path = /idx/\n"
                                                "meta_name = DB.Trypsin.mono.meta\n"
                                                "sub_string = PEP\n"
                                                "min_len = 5\n"
                                                "max_len = 30\n"
                                                "min_mass = 1000\n"
                                                "max_mass = 1001\n"
                                                "max_miss_cleave_sites = 1\n"
                                                "pep_map = 0\n"
                                                "pro_map = 0\n"
                                                "show_mass = 2\n"
                                                "show_sq = 0\n"
                                                "show_len = 1\n"
                                                "show_cleave_site = 0\n"
                                                "show_pep2pro = 1\n"
                                                "show_sq_ex = 3\n");
    // "pro_map" as written is found by the "Pro_map" look-up: ACE matches keys case-blind.
    EXPECT_EQ(Fields(Read(dir.Dir() + "q.pquery")), Fields(st));
}

TEST(PQueryTest, WriteToAPlaceThatCannotHoldAFileFails)
{
    // Only the scratch directory exists. Opening a file for writing does not create parent
    // directories, so the nested path must fail.
    suitetest::CScratchDir dir;
    CPQuery q;
    const suitetest::CFailure failure =
        suitetest::CatchFailure([&] { q.WritePQuery(dir.Dir() + "no/such/dir/q.pquery"); });
    const std::string strExpect = "\t  at CPQuery::WritePQuery() can't write pquery file!\n\t\t  strPQueryName = " +
                                  dir.Dir() + "no/such/dir/q.pquery\n";
    EXPECT_EQ(failure.strWhat, strExpect);
    EXPECT_EQ(failure.strErr, strExpect + "\n");
}

TEST(ACEConfigToolTest, LookupsAndTheirDefaults)
{
    suitetest::CScratchDir dir;
    // 4000000000 lies above the largest 32-bit int, 2147483647, but fits uint32_t, which is why it
    // is read through GetSizeT below.
    std::ofstream(dir.Dir() + "c.ini") << "[query]\nname = \"quoted text\"\nnum = 42abc\nbig = 4000000000\n"
                                          "empty =\nflag0 = 0\nflag1 = 1\n";
    CACEConfigTool tool;
    tool.Open(dir.Dir() + "c.ini");
    // The surrounding quotes are not part of the value.
    EXPECT_EQ(tool.GetString("query", "name", "d"), "quoted text");
    EXPECT_EQ(tool.GetString("query", "NAME", "d"), "quoted text");
    EXPECT_EQ(tool.GetString("query", "absent", "d"), ""); // section exists: no default
    EXPECT_EQ(tool.GetString("nosection", "name", "d"), "d");
    EXPECT_EQ(tool.GetInteger("query", "num", 7), 42);
    // For numbers and switches, a key with an empty value behaves like an absent key and yields
    // the default.
    EXPECT_EQ(tool.GetInteger("query", "empty", 7), 7);
    EXPECT_EQ(tool.GetInteger("query", "absent", 7), 7);
    EXPECT_EQ(tool.GetSizeT("query", "big", 7), 4000000000u);
    EXPECT_EQ(tool.GetSizeT("query", "empty", 7), 7u);
    // Here and in the next check the default is the opposite of the stored value, so falling back
    // to it would be noticed.
    EXPECT_FALSE(tool.GetBool("query", "flag0", true));
    EXPECT_TRUE(tool.GetBool("query", "flag1", false));
    EXPECT_TRUE(tool.GetBool("query", "empty", true));
    tool.Close();
    EXPECT_EQ(tool.GetString("query", "name", "d"), "quoted text"); // closing keeps what was loaded
}

TEST(ACEConfigToolTest, BoolAcceptsOnlyZeroOrOne)
{
    suitetest::CScratchDir dir;
    std::ofstream(dir.Dir() + "c.ini") << "[query]\nflag = true\n";
    CACEConfigTool tool;
    tool.Open(dir.Dir() + "c.ini");
    // The word "true" is neither 0 nor 1, so the call fails instead of using the default. strWhat
    // names the key within a full message, while strErr holds just the key and a newline.
    const suitetest::CFailure failure = suitetest::CatchFailure([&] { tool.GetBool("query", "flag", false); });
    EXPECT_EQ(failure.strWhat, "\t  at CACEConfigTool::GetBool() data format wrong!\n\t\t  strKey=flag\n");
    EXPECT_EQ(failure.strErr, "flag\n");
}

TEST(ACEConfigToolTest, HeapThatCannotBeOpenedFailsWithoutWriting)
{
    suitetest::CScratchDir dir;
    CACEConfigTool tool;
    // A missing file is no error for the first Open; the failure below comes from repeating the
    // call on the same tool.
    tool.Open(dir.Dir() + "absent.ini");
    // ACE refuses to open a heap twice.
    const suitetest::CFailure failure = suitetest::CatchFailure([&] { tool.Open(dir.Dir() + "absent.ini"); });
    EXPECT_EQ(failure.strWhat, "\t  at CACEConfigTool::Open() can't open config file!\n");
    EXPECT_EQ(failure.strErr, "");
}
