/*
 * Checks a default-constructed CMapAAMass against a fixed table of expected masses, one row for
 * each letter A to Z. Both integer columns must match exactly; a few floating-point masses and one
 * name are then checked on their own.
 */
#include <peptideindex/common/MapAAMass.h>

#include <gtest/gtest.h>

using proteomics_sdk::CAA;
using proteomics_sdk::CMapAAMass;

TEST(AATable, BuiltInIntegerColumnsComeOutExactly)
{
    struct Row {
        char c;
        uint32_t tMono, tAvrg;
    };
    const Row rows[] = {
        {'A', 7103710, 7107879},   {'B', 11453494, 11459619}, {'C', 10300919, 10313880}, {'D', 11502693, 11508860},
        {'E', 12904258, 12911549}, {'F', 14706840, 14717660}, {'G', 5702146, 5705189},   {'H', 13705891, 13714109},
        {'I', 11308406, 11315940}, {'J', 0, 0},               {'K', 12809495, 12817410}, {'L', 11308406, 11315940},
        {'M', 13104049, 13119259}, {'N', 11404293, 11410379}, {'O', 11407930, 11414720}, {'P', 9705275, 9711669},
        {'Q', 12805857, 12813070}, {'R', 15610110, 15618750}, {'S', 8703202, 8707820},   {'T', 10104768, 10110510},
        {'U', 0, 0},               {'V', 9906841, 9913259},   {'W', 18607931, 18621319}, {'X', 11308406, 11315940},
        {'Y', 16306332, 16317599}, {'Z', 12855058, 12862309},
    };
    CMapAAMass table;
    // With 26 distinct letters in rows and at() throwing on an absent key, this size also rules
    // out extra entries; J and U must exist although their masses are zero.
    ASSERT_EQ(table.m_mapAAMass.size(), 26u);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.c);
        const CAA &aa = table.m_mapAAMass.at(r.c);
        EXPECT_EQ(aa.m_cAA, r.c);
        EXPECT_EQ(aa.m_tMonoMass, r.tMono);
        EXPECT_EQ(aa.m_tAvrgMass, r.tAvrg);
        EXPECT_EQ(aa.m_lfExtra, 0.0);
    }
    // The integer column is this mass times 100000 with the fraction cut, not rounded:
    // 7103710.9375 gives 7103710.
    EXPECT_EQ(table.m_mapAAMass.at('A').m_lfMonoMass, 71.037109375);
    EXPECT_EQ(table.m_mapAAMass.at('A').m_lfAvrgMass, 71.07879638671875);
    EXPECT_EQ(table.m_mapAAMass.at('Z').m_strName, "Avg.Gln_and_Glu");
}

