// What loading an aa.ini reports to the programs that must tell their users.
#include "PepCalcFunc.h"

#include "ScratchDir.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AATableReport, CountsEntriesAndNamesUncleanMasses)
{
    struct Case {
        const char *szName;
        std::string strContent;
        size_t tEntries;
        std::vector<std::string> vstrProblems;
    };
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
        calc.SetAAPath(std::string(c.szName) == "shipped table" ? suitetest::SharePath("aa.ini")
                                                                : dir.Write(c.szName, c.strContent));
        calc.SetMapAA();
        EXPECT_EQ(calc.GetAAReport().tEntries, c.tEntries);
        EXPECT_EQ(calc.GetAAReport().vstrProblems, c.vstrProblems);
    }
}
