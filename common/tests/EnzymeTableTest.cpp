// The enzymes known by name: what index file names and the command's
// --enzyme rely on.
#include <peptideindex/common/EnzymeTable.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using proteomics_sdk::CEnzyme;

// Looks up each built-in enzyme by its own name and compares the cleavage rules, so a duplicate
// name or a lookup that returns a neighbour's entry fails.
TEST(EnzymeTable, EveryNameFindsItsOwnEnzyme)
{
    std::set<std::string> setNames;
    std::vector<std::string> vNames;
    for (const CEnzyme &e : proteomics_sdk::BuiltInEnzymes()) {
        SCOPED_TRACE(e.m_strName);
        EXPECT_TRUE(setNames.insert(e.m_strName).second) << "names are unique";
        EXPECT_FALSE(e.m_strCleave.empty());
        CEnzyme found;
        // A failed lookup ends the test here, before found is compared.
        ASSERT_TRUE(proteomics_sdk::FindEnzyme(e.m_strName, found));
        EXPECT_EQ(found.m_strCleave, e.m_strCleave);
        EXPECT_EQ(found.m_strNotCleave, e.m_strNotCleave);
        EXPECT_EQ(found.m_bNTerm, e.m_bNTerm);
        vNames.push_back(e.m_strName);
    }
    // Compares as vectors, so EnzymeNames must also keep the order of BuiltInEnzymes.
    EXPECT_EQ(proteomics_sdk::EnzymeNames(), vNames);
}

TEST(EnzymeTable, UnknownNamesLeaveTheEnzymeAlone)
{
    // Matching is exact: "trypsin" differs only in case and "Trypsin " only by a trailing blank.
    for (const char *szName : {"", "trypsin", "Trypsin ", "Pepsin"}) {
        // Values unlike the defaults of Trypsin make a partial overwrite by a failed lookup
        // visible.
        CEnzyme enzyme("Custom", "W", "", true);
        EXPECT_FALSE(proteomics_sdk::FindEnzyme(szName, enzyme)) << szName;
        EXPECT_EQ(enzyme.m_strName, "Custom");
        EXPECT_EQ(enzyme.m_strCleave, "W");
        EXPECT_TRUE(enzyme.m_bNTerm);
    }
}

TEST(EnzymeTable, DefaultIsTrypsin)
{
    const CEnzyme &e = proteomics_sdk::DefaultEnzyme();
    EXPECT_EQ(e.m_strName, "Trypsin");
    EXPECT_EQ(e.m_strCleave, "KR");
    EXPECT_EQ(e.m_strNotCleave, "P");
    EXPECT_FALSE(e.m_bNTerm);
}
