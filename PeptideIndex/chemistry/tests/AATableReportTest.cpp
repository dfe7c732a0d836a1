// What loading an aa.ini reports to the programs that must tell their users.
#include <peptideindex/chemistry/PepCalcFunc.h>

#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Loads one small file per case and compares the entry count and the exact problem texts. An entry
// with an unclean mass still counts as taken: the "10x3" case expects two entries and one problem.
TEST(AATableReport, CountsEntriesAndNamesUncleanMasses)
{
    struct Case {
        const char *szName;
        std::string strContent;
        size_t tEntries;
        std::vector<std::string> vstrProblems;
    };
    // The binary case passes its length of 10 so that the trailing zero bytes are kept, and splits
    // the literal because 'E' would otherwise be read as part of the hex escape. In "10x3" the
    // leading 10 is used and the average after it is not read. It falls back to 71.0788 for C and
    // W alike, so the fallback is not the letter's own mass.
    const Case vCases[] = {
        {"shipped table", "", 26, {}},
        {"empty file", "", 0, {}},
        {"binary file", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), 0, {}},
        {"unrelated ini", "[other]\ntotal=1\nname1=A\nA=Ala Alanine 1 1 0\n", 0, {}},
        {"clean entry", "[aa]\ntotal=1\nname1=C\nC=Cys Cysteine_CAM 160.03065 160.1598 0\n", 1, {}},
        {"non-numeric mono", "[aa]\ntotal=2\nname1=C\nname2=M\nC=Cys Cys 10x3 103.1 0\nM=Met Met 131.04 131.19 0\n", 2,
         {"entry C: monoisotopic mass \"10x3\" is not a number; it now weighs 10 (monoisotopic), 71.0788 (average)"}},
        {"missing average", "[aa]\ntotal=1\nname1=W\nW=Trp Trp 186.08\n", 1,
         {"entry W: no average mass; it now weighs 186.08 (monoisotopic), 71.0788 (average)"}},
    };
    suitetest::CScratchDir dir;
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        PeptideIndex::CPepCalcFunc calc;
        // The shipped case reads the installed file, so its empty strContent is not used.
        calc.SetAAPath(std::string(c.szName) == "shipped table" ? suitetest::SharePath("aa.ini")
                                                                : dir.Write(c.szName, c.strContent));
        calc.SetMapAA();
        EXPECT_EQ(calc.GetAAReport().tEntries, c.tEntries);
        EXPECT_EQ(calc.GetAAReport().vstrProblems, c.vstrProblems);
    }
}

// A line the load passes over must be named with its number and the reason,
// or a user believes a residue is modified when it is not.
TEST(AATableReport, NamesEveryLineItDidNotRead)
{
    struct Case {
        const char *szName;
        std::string strContent;
        std::vector<std::string> vstrUnused;
    };
    const Case vCases[] = {
        {"shipped table", "", {}},
        {"no [aa] header: said once by the caller", "[other]\ntotal=1\nname1=A\nA=Ala Alanine 1 1 0\n", {}},
        {"blanks around =", "[aa]\ntotal=1\nname1=C\nC = Cys Cysteine_CAM 160.03065 160.1598 0\n",
         {"line 3 (name1=C) is not read: no line C=... follows the [aa] header",
          "line 4 (C = Cys Cysteine_CAM 160.03065 160.1598 0) is not read: a key is read only when \"=\" follows it "
          "directly, without blanks: write C=Cys Cysteine_CAM 160.03065 160.1598 0"}},
        {"name beyond total", "[aa]\ntotal=1\nname1=A\nname2=C\nA=Ala Alanine 71.03711 71.0788 0\nC=Cys CAM 160.03 160.16 0\n",
         {"line 4 (name2=C) is not read: name2 is beyond total=1: raise total to 2",
          "line 6 (C=Cys CAM 160.03 160.16 0) is not read: no nameN key (up to total) names the entry C"}},
        {"no total", "[aa]\nname1=A\nA=Ala Alanine 80 81 0\n",
         {"line 2 (name1=A) is not read: there is no total line: add total=1 (or more)",
          "line 3 (A=Ala Alanine 80 81 0) is not read: no nameN key (up to total) names the entry A"}},
        {"every other way",
         "A=x y 1 1 0\n[aa]\ntotal=4\nname1=C\nname2=Cys\nname03=D\nname4=c\nC=Cys Cys 103 103 0\nCys=Cys CAM 160 160 0\n"
         "C=dup\nc=low er 1 1 0\njunk line\n; comment\n\n[x]\n",
         {"line 1 (A=x y 1 1 0) is not read: it comes before the [aa] header",
          "line 6 (name03=D) is not read: nameN keys count from name1, without leading zeros",
          "line 8 (C=Cys Cys 103 103 0) is not read: a later entry for 'C' (line 9) replaces it",
          "line 10 (C=dup) is not read: C is set already on line 8, and only the first line of a key is read",
          "line 11 (c=low er 1 1 0) is not read: its letter 'c' is never weighed (only A to Z are)",
          "line 12 (junk line) is not read: it is no key=value line"}},
    };
    suitetest::CScratchDir dir;
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        PeptideIndex::CPepCalcFunc calc;
        calc.SetAAPath(std::string(c.szName) == "shipped table" ? suitetest::SharePath("aa.ini")
                                                                : dir.Write("t.ini", c.strContent));
        calc.SetMapAA();
        EXPECT_EQ(calc.GetAAReport().vstrUnused, c.vstrUnused);
        // Ignored lines must not turn into refusals: a program may still use a table whose file
        // has unread lines.
        EXPECT_EQ(calc.GetAAReport().vstrRefused, std::vector<std::string>());
    }
}

// Masses below 0 or above any residue's are named for the programs to refuse;
// the table itself keeps what the file gives.
TEST(AATableReport, NamesMassesNoResidueHasAndKeepsThem)
{
    suitetest::CScratchDir dir;
    PeptideIndex::CPepCalcFunc calc(dir.Write(
        "t.ini", "[aa]\ntotal=5\nname1=C\nname2=W\nname3=K\nname4=G\nname5=U\nC=Cys Cys -57 103 0\n"
                 "W=Trp Trp 186.08 1e6 0\nK=Lys Lys 5000 5000 0\nG=Gly Gly 0 0 0\nU=Sec Sec 5000.001 150 0\n"));
    EXPECT_EQ(calc.GetAAReport().vstrRefused,
              std::vector<std::string>({"line 8 (C=Cys Cys -57 103 0): monoisotopic mass -57 is no residue mass (0 to "
                                        "5000 Da)",
                                        "line 12 (U=Sec Sec 5000.001 150 0): monoisotopic mass 5000.001 is no residue "
                                        "mass (0 to 5000 Da)",
                                        "line 9 (W=Trp Trp 186.08 1e6 0): average mass 1e6 is no residue mass (0 to "
                                        "5000 Da)"}));
    // The refused values still reach the lookups unchanged, so refusing the table is left to the
    // calling program.
    EXPECT_EQ(calc.GetfAAMass('C', true), -57.0);
    EXPECT_EQ(calc.GetfAAMass('W', false), 1e6);
    EXPECT_EQ(calc.GetfAAMass('K', true), 5000.0);

    // One token, two numbers to the entry's reader (the fuzzer's find: the
    // report read a token that was not there).
    PeptideIndex::CPepCalcFunc joined(dir.Write("j.ini", "[aa]\ntotal=1\nname1=C\nC=Cys Cys 12-3\n"));
    // The entry's reader splits "12-3" into 12 and -3, so the negative number becomes the average
    // mass although the line has no separate token for it. The size is asserted first because the
    // next check indexes element 0.
    ASSERT_EQ(joined.GetAAReport().vstrRefused.size(), 1u);
    EXPECT_NE(joined.GetAAReport().vstrRefused[0].find("average mass -3"), std::string::npos)
        << joined.GetAAReport().vstrRefused[0];
}

// Compares the whole advice text, since users are meant to copy these lines into their file.
TEST(AATableReport, HowToWeighUsesTheFilesOwnLines)
{
    PeptideIndex::CPepCalcFunc shipped(suitetest::SharePath("aa.ini"));
    EXPECT_EQ(shipped.GetAAReport().HowToWeigh("UJ"),
              "change line 51 (U=_ _ 0 0 0) to U=Sec Selenocysteine 150.95364 150.0379 0; "
              "line 40 (J=_ _ 0 0 0) to J=Xle Leu_or_Ile 113.08406 113.1594 0");
    suitetest::CScratchDir dir;
    PeptideIndex::CPepCalcFunc calc(
        dir.Write("t.ini", "[aa]\ntotal=2\nname1=B\nname2=Sec\nB=_ B 0 0 0\nSec=_ _ 0 0 0\n"));
    // B and S already have entries, so their lines are changed, and S keeps its longer key "Sec".
    // J has none and gets a new name numbered total + 1, here 2 + 1 = 3, which also becomes the
    // new total. Changes are listed before additions, so J comes last although it is the second
    // letter asked for.
    EXPECT_EQ(calc.GetAAReport().HowToWeigh("BJS"),
              "change line 5 (B=_ B 0 0 0) to B=_ Name MONO AVERAGE 0; line 6 (Sec=_ _ 0 0 0) to Sec=_ Name MONO "
              "AVERAGE 0; add the lines name3=J and J=Xle Leu_or_Ile 113.08406 113.1594 0 and set total=3");
}
