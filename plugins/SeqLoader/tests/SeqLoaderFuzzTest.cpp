// Inputs found by fuzzing the FASTA reader, kept with what they must read as.
#include <gtest/gtest.h>

#include <peptideindex/plugins/SeqLoader/FastaReader.h>
#include <peptideindex/testsupport/ScratchDir.h>

using proteomics_sdk::CFastaReader;
using proteomics_sdk::CProtein;

// A sequence line of 40961 characters whose second piece starts with ">": the
// piece is sequence, not a header, in the walk, the count and both look-ups.
TEST(SeqLoaderFuzz, PieceOfAnOverLongLineStartingWithGreaterThanIsSequence)
{
    suitetest::CScratchDir dir;
    const std::string strPiece(40959, 'M');
    const std::string strPath = dir.Write("long.fasta", ">P1 " + std::string(555, 'D') + "\n" + strPiece + ">X\nKK\n>P2\n" +
                                                            std::string(50, 'A') + "\n");
    CFastaReader reader;
    ASSERT_TRUE(reader.Open(strPath));
    std::vector<CProtein> vPro;
    while (!reader.IsEnd() && vPro.size() < 4)
        vPro.push_back(reader.ReadNextProtein());
    ASSERT_EQ(vPro.size(), 2u);
    EXPECT_EQ(vPro[0].m_strAC, "P1");
    EXPECT_EQ(vPro[0].m_strSQ, strPiece + ">XKK");
    EXPECT_EQ(vPro[1].m_strAC, "P2");
    EXPECT_EQ(reader.TotalProNumInFile(), 2u);
    EXPECT_EQ(reader.ReadProteinByID(1).m_strAC, "P2");
    EXPECT_EQ(reader.ReadProteinByProAC("P1").m_strSQ, strPiece + ">XKK");
    EXPECT_NE(reader.ReadProteinByProAC("X").m_strAC, "X") << "no header carries X";
}
