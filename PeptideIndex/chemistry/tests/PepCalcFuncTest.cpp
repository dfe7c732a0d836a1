/*
 * Checks residue weighing from single letters up to whole table loads. The early tests use the
 * built-in table, and the later ones write small aa.ini files to a scratch directory and look at
 * the resulting map and lookups. Masses are compared exactly, so a change in parsing, precision or
 * rounding shows up here. Failure tests compare the complete error trace, including its tabs and
 * line ends.
 */
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/chemistry/PepCalcFunc.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>


using PeptideIndex::CPepCalcFunc;
using suitetest::CatchFailure;

TEST(PepCalcFunc, WeighsResidues)
{
    CPepCalcFunc calc;
    // The double is the single-precision neighbour of 71.03711. The integer form counts 100000
    // units per dalton and drops the rest: 7103710.9375 becomes 7103710.
    EXPECT_EQ(calc.GetfAAMass('A', true), 71.037109375);
    EXPECT_EQ(calc.GettAAMass('A', true), 7103710u);
    EXPECT_EQ(calc.GettAAMass('A', false), 7107879u);
    // Covers the bytes next to the letter range, '@' and '[', as well as zero and a byte above
    // 127. Each must weigh 0 and not index outside the 26 entries.
    for (char c : {'a', '*', '1', '[', '@', '\0', '\xff'}) {
        EXPECT_EQ(calc.GetfAAMass(c, true), 0.0);
        EXPECT_EQ(calc.GettAAMass(c, false), 0u);
    }
    EXPECT_EQ(calc.GetfAAMass('J', true), 0.0);
}

TEST(PepCalcFunc, SumsSequences)
{
    CPepCalcFunc calc;
    // Starting from nonzero values shows that the sums overwrite their output and do not add to
    // it.
    double lf = -1;
    uint32_t t = 1;
    calc.SumSQResiduesMass(lf, "GK", true);
    EXPECT_EQ(lf, 57.021461486816406 + 128.09495544433594);
    calc.SumSQResiduesMass(t, "GK", true);
    // Each residue is cut to an integer before adding: 5702146 + 12809495 = 18511641.
    EXPECT_EQ(t, 18511641u);
    double lfCalc;
    uint32_t tCalc;
    // The two methods must agree exactly: nothing is added to the residue sum for water or a
    // proton.
    calc.CalcPepMHMass(lfCalc, "PEPTIDEKR", false);
    calc.SumSQResiduesMass(lf, "PEPTIDEKR", false);
    EXPECT_EQ(lfCalc, lf);
    calc.CalcPepMHMass(tCalc, "PEPTIDEKR", false);
    calc.SumSQResiduesMass(t, "PEPTIDEKR", false);
    EXPECT_EQ(tCalc, t);
    // Lower-case letters weigh 0 and are no error; only an empty string fails.
    calc.SumSQResiduesMass(lf, "abc", true);
    EXPECT_EQ(lf, 0.0);
}

TEST(PepCalcFunc, EmptySequenceFailsAndIsReportedPerLevel)
{
    CPepCalcFunc calc;
    double lf = 5;
    uint32_t t = 5;
    EXPECT_EQ(CatchFailure([&] { calc.SumSQResiduesMass(lf, "", true); }).strWhat,
              "\t  at CPepCalcFunc::SumSQResiduesMass() Strings should not be null!\n");
    // The output held 5 before the call, so 0 shows that it is cleared before the failure is
    // raised.
    EXPECT_EQ(lf, 0.0);
    const suitetest::CFailure failure = CatchFailure([&] { calc.CalcPepMHMass(t, "", true); });
    const std::string &strWhat = failure.strWhat, &strErr = failure.strErr;
    // The wrapping level appends its own line and the sequence, which is empty here, below the
    // line of the inner failure.
    const std::string strExpected = "\t  at CPepCalcFunc::SumSQResiduesMass() Strings should not be null!\n"
                                    "\t  at CPepCalcFunc::CalcPepMHMass() return size_t.\n"
                                    "\t\t  strSQ = \n";
    EXPECT_EQ(strWhat, strExpected);
    // Written once by the sum and once more by the wrapping level.
    EXPECT_EQ(strErr, "\t  at CPepCalcFunc::SumSQResiduesMass() Strings should not be null!\n\n" + strExpected + "\n");
    EXPECT_EQ(t, 0u);
}

TEST(PepCalcFunc, ShippedAAIniGivesTheBuiltInTable)
{
    CPepCalcFunc builtIn;
    CPepCalcFunc loaded(suitetest::SharePath("aa.ini"));
    const auto &a = builtIn.GetMapAA().m_mapAAMass;
    const auto &b = loaded.GetMapAA().m_mapAAMass;
    // Equal sizes matter because the loop walks only the built-in entries and would miss extra
    // ones in the loaded table.
    ASSERT_EQ(a.size(), b.size());
    for (const auto &kv : a) {
        const auto &x = kv.second;
        const auto &y = b.at(kv.first);
        EXPECT_EQ(x.m_strShortName, y.m_strShortName);
        EXPECT_EQ(x.m_strName, y.m_strName);
        EXPECT_EQ(x.m_lfMonoMass, y.m_lfMonoMass) << kv.first;
        EXPECT_EQ(x.m_lfAvrgMass, y.m_lfAvrgMass) << kv.first;
        EXPECT_EQ(x.m_tMonoMass, y.m_tMonoMass) << kv.first;
        EXPECT_EQ(x.m_tAvrgMass, y.m_tAvrgMass) << kv.first;
    }
}

TEST(PepCalcFunc, LoadingAAIni)
{
    struct Case {
        const char *szName;
        std::string strText;
        char cAA;
        double lfMono, lfAvrg, lfExtra;
    };
    // These are alanine's built-in masses. They are also expected for W in "partial" and
    // "malformed", where an average that cannot be read falls back to alanine's value, not to
    // tryptophan's.
    const double lfAMono = 71.037109375, lfAAvrg = 71.07879638671875;
    // The cases fix how entries are found: a missing name2 does not end the list, the first
    // character of the key gives the letter, a later entry for the same letter wins, and entries
    // are still found after another section header. A name of "Null" is skipped, so N keeps its
    // built-in masses. Those are written as floats because the table has single precision, while
    // masses from a file keep double precision. In "malformed", the 5 after the unreadable average
    // is not read either, so the extra value stays 0.
    const Case cases[] = {
        {"no_total", "[aa]\nname1=A\nA=Ala Alanine 80 81 0\n", 'A', lfAMono, lfAAvrg, 0},
        {"gap", "[aa]\ntotal=3\nname1=A\nname3=C\nA=Ala Alanine 80 81 1\nC=Cys Cys 90 91 2\n", 'C', 90, 91, 2},
        {"name_is_key", "[aa]\ntotal=1\nname1=Cys\nCys=Cys Cysteine 160.03065 160.1 0\n", 'C', 160.03065, 160.1, 0},
        {"spaced_eq", "[aa]\ntotal=1\nname1=A\nA = Ala Alanine 80 81 0\n", 'A', lfAMono, lfAAvrg, 0},
        {"partial", "[aa]\ntotal=1\nname1=W\nW=Ala Alanine 72.0\n", 'W', 72.0, lfAAvrg, 0},
        {"malformed", "[aa]\ntotal=1\nname1=W\nW=Trp Trp 90 abc 5\n", 'W', 90, lfAAvrg, 0},
        {"later_wins", "[aa]\ntotal=2\nname1=Q\nname2=Qx\nQ=a b 1 2 0\nQx=a b 3 4 0\n", 'Q', 3, 4, 0},
        {"crlf", "[aa]\r\ntotal=1\r\nname1=G\r\nG=Gly Glycine 60.5 61.5 0\r\n", 'G', 60.5, 61.5, 0},
        {"null_name", "[aa]\ntotal=1\nname1=Null\nNull=x y 1 1 1\n", 'N', double(114.04293f), double(114.1038f), 0},
        {"other_section_later", "[aa]\ntotal=1\n[x]\nname1=S\nS=s t 9 8 7\n", 'S', 9, 8, 7},
        {"huge_total", "[aa]\ntotal=999999999\nname1=A\nname2=C\nname999999999=D\nA=a b 1 2 0\nC=a b 3 4 0\nD=a b 5 6 0\n",
         'D', 5, 6, 0},
    };
    suitetest::CScratchDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        // (huge_total must not walk every index up to its total: a hang shows as the test's timeout)
        CPepCalcFunc calc(dir.Write(c.szName, c.strText));
        const auto &aa = calc.GetMapAA().m_mapAAMass.at(c.cAA);
        EXPECT_EQ(aa.m_lfMonoMass, c.lfMono);
        EXPECT_EQ(aa.m_lfAvrgMass, c.lfAvrg);
        EXPECT_EQ(aa.m_lfExtra, c.lfExtra);
        EXPECT_EQ(calc.GetfAAMass(c.cAA, true), c.lfMono);
    }
}

TEST(PepCalcFunc, GapAndLowerCaseEntries)
{
    suitetest::CScratchDir dir;
    CPepCalcFunc calc(dir.Write("lower", "[aa]\ntotal=3\nname1=c\nname3=Y\nc=x y 1 1 0\nY=Tyr T 10 20 0\n"));
    // The lower-case entry is stored as a 27th key beside 'A' to 'Z', but lookups cover only the
    // capitals, so it weighs 0.
    EXPECT_EQ(calc.GetMapAA().m_mapAAMass.size(), 27u);
    EXPECT_EQ(calc.GetfAAMass('c', true), 0.0);
    EXPECT_EQ(calc.GetfAAMass('Y', true), 10.0);
    EXPECT_EQ(calc.GettAAMass('Y', false), 2000000u);
}

TEST(PepCalcFunc, EveryLoadStartsFromTheBuiltInTable)
{
    suitetest::CScratchDir dir;
    CPepCalcFunc calc;
    calc.SetAAPath(dir.Write("x", "[aa]\ntotal=1\nname1=A\nA=a b 1 2 0\n"));
    EXPECT_EQ(calc.GetfAAMass('A', true), 71.037109375) << "path alone changes nothing";
    calc.SetMapAA();
    EXPECT_EQ(calc.GetfAAMass('A', true), 1.0);
    calc.SetAAPath(dir.Write("y", "[aa]\ntotal=1\nname1=C\nC=a b 3 4 0\n"));
    calc.SetMapAA();
    // The second file names only C, so A returns to its built-in mass: loads replace each other
    // and do not add up.
    EXPECT_EQ(calc.GetfAAMass('A', true), 71.037109375);
    EXPECT_EQ(calc.GetfAAMass('C', true), 3.0);
}

TEST(PepCalcFunc, BadFilesKeepTheTable)
{
    suitetest::CScratchDir dir;
    CPepCalcFunc calc;
    calc.SetAAPath(dir.Write("ok", "[aa]\ntotal=1\nname1=A\nA=a b 1 2 0\n"));
    calc.SetMapAA();
    calc.SetAAPath("/nonexistent/aa.ini");
    // The path is stored without being opened, so a missing file shows only when the table is
    // loaded.
    EXPECT_EQ(CatchFailure([&] { calc.SetMapAA(); }).strWhat,
              "\t  at COptionTool::_GetPrivateProfileString() cannot find the file.\n");
    EXPECT_EQ(calc.GetfAAMass('A', true), 1.0) << "a failed load leaves the table";
    // With a path given, the constructor loads at once, so the same failure leaves no object
    // behind.
    EXPECT_EQ(CatchFailure([] { CPepCalcFunc c("/nonexistent/aa.ini"); }).strWhat,
              "\t  at COptionTool::_GetPrivateProfileString() cannot find the file.\n");

    // Unlike a missing file, one that opens but holds no usable entry is no failure and leaves the
    // built-in masses. The explicit length keeps the string from ending at its leading zero byte.
    for (std::string strText : {std::string(), std::string("\x00\xff\x01[aa\n\x7f", 7), std::string(200000, 'z')}) {
        CPepCalcFunc c(dir.Write("bad", strText));
        EXPECT_EQ(c.GetfAAMass('A', true), 71.037109375);
    }
}
