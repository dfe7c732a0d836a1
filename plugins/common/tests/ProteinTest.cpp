/*
 * Checks that copying and assigning a CProtein keep its members, that a default record is empty,
 * and that the kind enums keep their numbers. FullProtein fills a record with non-default values,
 * and ExpectSame compares two such records member by member.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "Protein.h"
#include "ProteinTypes.h"

using proteomics_sdk::CProtein;

namespace {

// A member added to CProtein needs a value here and a check in ExpectSame, or its loss in a copy
// would go unnoticed.
CProtein FullProtein()
{
    CProtein pro;
    // Zero is the default, so a lost number would look like a kept one.
    pro.m_nProID = -42;
    pro.m_strAC = "P1";
    pro.m_strDE = "desc";
    pro.m_strSQ = "MKV";
    pro.m_strID = "ID";
    pro.m_strDT = "DT";
    pro.m_strGN = "GN";
    pro.m_strOS = "OS";
    pro.m_strOC = "OC";
    pro.m_strOX = "OX";
    pro.m_strOG = "OG";
    pro.m_strCC = "CC";
    pro.m_vReference.push_back({"1", "2", "3", "4", "5", "6", "7", "8"});
    pro.m_vCrossRef.push_back({"PDB", "1ABC"});
    pro.m_strPE = "PE";
    pro.m_strKW = "KW";
    pro.m_vstrKeyword = {"a", "b"};
    pro.m_vFeature.push_back({"CHAIN", "1", "3", "x"});
    pro.m_strSQHead = "SEQUENCE";
    return pro;
}

void ExpectSame(const CProtein &a, const CProtein &b)
{
    EXPECT_EQ(a.m_nProID, b.m_nProID);
    EXPECT_EQ(a.m_strAC, b.m_strAC);
    EXPECT_EQ(a.m_strDE, b.m_strDE);
    EXPECT_EQ(a.m_strSQ, b.m_strSQ);
    EXPECT_EQ(a.m_strID, b.m_strID);
    EXPECT_EQ(a.m_strDT, b.m_strDT);
    EXPECT_EQ(a.m_strGN, b.m_strGN);
    EXPECT_EQ(a.m_strOS, b.m_strOS);
    EXPECT_EQ(a.m_strOC, b.m_strOC);
    EXPECT_EQ(a.m_strOX, b.m_strOX);
    EXPECT_EQ(a.m_strOG, b.m_strOG);
    EXPECT_EQ(a.m_strCC, b.m_strCC);
    // ASSERT leaves this function before element 0 of an empty vector is read. The structs have no
    // operator==, so the last field of the element stands for the whole.
    ASSERT_EQ(a.m_vReference.size(), b.m_vReference.size());
    EXPECT_EQ(a.m_vReference[0].strRL, b.m_vReference[0].strRL);
    ASSERT_EQ(a.m_vCrossRef.size(), b.m_vCrossRef.size());
    EXPECT_EQ(a.m_vCrossRef[0].strID, b.m_vCrossRef[0].strID);
    EXPECT_EQ(a.m_strPE, b.m_strPE);
    EXPECT_EQ(a.m_strKW, b.m_strKW);
    EXPECT_EQ(a.m_vstrKeyword, b.m_vstrKeyword);
    ASSERT_EQ(a.m_vFeature.size(), b.m_vFeature.size());
    EXPECT_EQ(a.m_vFeature[0].strDescription, b.m_vFeature[0].strDescription);
    EXPECT_EQ(a.m_strSQHead, b.m_strSQHead);
}

} // namespace

TEST(Protein, CopyAndAssignmentKeepEveryMember)
{
    const CProtein src = FullProtein();
    CProtein copy(src);
    ExpectSame(src, copy);
    // Declared first so that operator= runs; initialising it from src would call the copy
    // constructor again.
    CProtein assigned;
    assigned = src;
    ExpectSame(src, assigned);
}

TEST(Protein, DefaultRecordIsEmpty)
{
    const CProtein pro;
    EXPECT_EQ(pro.m_nProID, 0);
    EXPECT_TRUE(pro.m_strAC.empty() && pro.m_strDE.empty() && pro.m_strSQ.empty() && pro.m_strID.empty());
    EXPECT_TRUE(pro.m_strOS.empty() && pro.m_strSQHead.empty());
    EXPECT_TRUE(pro.m_vReference.empty() && pro.m_vCrossRef.empty() && pro.m_vstrKeyword.empty() &&
                pro.m_vFeature.empty());
    EXPECT_TRUE(std::has_virtual_destructor_v<CProtein>);
    EXPECT_TRUE(std::has_virtual_destructor_v<proteomics_sdk::CProteinCore>);
}

// The factory tests cast plain integers to ProDataBaseType, so a shifted value would change which
// kind they ask for.
TEST(ProteinTypes, KindValues)
{
    EXPECT_EQ(ProDB_Fasta, 0);
    EXPECT_EQ(ProDB_Dat, 1);
    EXPECT_EQ(ProDB_Reserved, 2);
    EXPECT_EQ(Decoy_Reverse, 0);
    EXPECT_EQ(Decoy_Shuffle, 3);
}
