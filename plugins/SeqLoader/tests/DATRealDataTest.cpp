/*
 * Checks CDATReader against a second reading of the same file: a regular expression collects the
 * length stated on each SQ line, and the parsed sequences must have those lengths in the same
 * order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <peptideindex/plugins/SeqLoader/DATReader.h>

using proteomics_sdk::CDATReader;
using proteomics_sdk::CProtein;

namespace {
const char *szSwissDat = "/usr/share/EMBOSS/test/swiss/seq.dat";
}

// Swiss-Prot flat file from Debian's emboss-test package.
TEST(DATRealData, ReadsEveryEntryWithItsStatedLength)
{
    std::ifstream in(szSwissDat);
    if (!in)
        GTEST_SKIP() << szSwissDat << " missing (package emboss-test)";
    std::vector<std::size_t> vStated;
    // Group 1 is the number, so "SQ   SEQUENCE   142 AA;" gives 142.
    const std::regex reSQ(R"(^SQ   SEQUENCE +(\d+) AA;)");
    for (std::string strLine; std::getline(in, strLine);) {
        std::smatch m;
        if (std::regex_search(strLine, m, reSQ))
            vStated.push_back(std::stoul(m[1]));
    }
    ASSERT_EQ(vStated.size(), 100u);

    CDATReader reader;
    ASSERT_TRUE(reader.Open(szSwissDat));
    std::vector<CProtein> vPro;
    while (!reader.IsEnd()) {
        CProtein pro = reader.ReadNextProtein();
        // Drops the empty record that the loop gets after the last entry.
        if (!pro.m_strAC.empty())
            vPro.push_back(pro);
    }
    ASSERT_EQ(vPro.size(), 100u);
    for (std::size_t i = 0; i < vPro.size(); ++i) {
        EXPECT_EQ(vPro[i].m_strSQ.size(), vStated[i]) << vPro[i].m_strAC;
        // Blanks or digits left over from the sequence layout would show up here.
        EXPECT_EQ(vPro[i].m_strSQ.find_first_not_of("ACDEFGHIKLMNPQRSTVWYXBZUO"), std::string::npos);
    }
    EXPECT_EQ(vPro[0].m_strAC, "P15455|CRU4_ARATH");
    // The loop has run to the end of the file, so this also checks that a look-up works from
    // there.
    EXPECT_EQ(reader.ReadProteinByID(99).m_strSQ, vPro[99].m_strSQ);
}
