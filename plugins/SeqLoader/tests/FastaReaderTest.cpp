/*
 * Checks CFastaReader on fixture files and on texts written to a scratch folder: header splitting,
 * line ends, over-long lines, counting, look-ups, reopening and masses. Several tests call methods
 * in a chosen order on one reader, because the methods share the stream position and a count or
 * look-up changes what the next read returns. Where the reader prints its warning, standard output
 * is captured, either to compare it or to keep it out of the test log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/plugins/SeqLoader/FastaReader.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

using namespace suitetest;
using proteomics_sdk::CFastaReader;
using proteomics_sdk::CProtein;

namespace {

class FastaReaderTest : public ::testing::Test {
protected:
    CScratchDir m_dir;

    // Opens a reader on content written to a scratch file.
    std::unique_ptr<CFastaReader> OpenOn(const std::string &strContent)
    {
        auto pReader = std::make_unique<CFastaReader>();
        // EXPECT is needed because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(pReader->Open(m_dir.Write("in.fasta", strContent)));
        return pReader;
    }

    // Reads all entries the usual way: while IsEnd is false.
    static std::vector<CProtein> ReadAll(CFastaReader &reader)
    {
        // No empty record ends this list, since reading a sequence peeks ahead and sets the end
        // state with the last entry. An empty file would fail here, as IsEnd() is false before the
        // first read.
        std::vector<CProtein> vPro;
        while (!reader.IsEnd())
            vPro.push_back(reader.ReadNextProtein());
        return vPro;
    }
};

} // namespace

TEST_F(FastaReaderTest, HeadersSplitAtFirstBlank)
{
    const std::string strLong150(150, 'a');
    // Only the first blank splits, so bars stay in the accession and a second blank becomes the
    // start of the description. The accession is limited to 100 characters whether or not a
    // description follows.
    struct Case {
        std::string strHeader, strAC, strDE;
    } cases[] = {
        {">sp|P12345|ABC_HUMAN Protein ABC OS=Homo sapiens", "sp|P12345|ABC_HUMAN", "Protein ABC OS=Homo sapiens"},
        {">P1", "P1", ""},
        {">" + strLong150 + " tail", strLong150.substr(0, 100), "tail"},
        {">" + strLong150, strLong150.substr(0, 100), ""},
        {">P2  two blanks", "P2", " two blanks"},
        {">", "", ""},
    };
    for (const Case &c : cases) {
        auto pReader = OpenOn(c.strHeader + "\nMKV\n");
        const CProtein pro = pReader->ReadNextProtein();
        EXPECT_EQ(pro.m_strAC, c.strAC) << c.strHeader;
        EXPECT_EQ(pro.m_strDE, c.strDE) << c.strHeader;
        EXPECT_EQ(pro.m_strSQ, "MKV") << c.strHeader;
        EXPECT_TRUE(pReader->IsEnd());
    }
}

TEST_F(FastaReaderTest, SequentialReadOfFixture)
{
    CFastaReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/three.fasta")));
    EXPECT_EQ(reader.GetDBType(), ProDB_Fasta);
    const auto vPro = ReadAll(reader);
    ASSERT_EQ(vPro.size(), 3u);
    EXPECT_EQ(vPro[0].m_strSQ, "MKVLAAGGPEPTIDE");
    // Case, and an empty line, are kept as they are.
    EXPECT_EQ(vPro[1].m_strAC, "P1");
    EXPECT_EQ(vPro[1].m_strSQ, "MKVlit");
    EXPECT_EQ(vPro[2].m_strDE, "third entry");
    // The reader fills only accession, description and sequence.
    EXPECT_TRUE(vPro[2].m_strID.empty() && vPro[2].m_strOS.empty());
}

TEST_F(FastaReaderTest, LineEndsAndLastLineWithoutEnd)
{
    CFastaReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/crlf.fasta")));
    auto vPro = ReadAll(reader);
    ASSERT_EQ(vPro.size(), 2u);
    EXPECT_EQ(vPro[0].m_strDE, "first");
    EXPECT_EQ(vPro[0].m_strSQ, "MKVLIT");
    EXPECT_EQ(vPro[1].m_strAC, "P2");

    // The final line is kept even though no line end closes it.
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/no_final_newline.fasta")));
    EXPECT_EQ(reader.TotalProNumInFile(), 2u);
    // The count before this ran to the end of the file, so the look-up works only because it
    // rewinds and clears the end state.
    EXPECT_EQ(reader.ReadProteinByID(1).m_strSQ, "AAACCC");
    auto pHeaderLast = OpenOn(">P1\nMKV\n>P2 last");
    EXPECT_EQ(pHeaderLast->TotalProNumInFile(), 2u);
    // A header as the very last line still counts as an entry; there is just no sequence to read
    // for it.
    EXPECT_EQ(pHeaderLast->ReadProteinByID(1).m_strDE, "last");
}

TEST_F(FastaReaderTest, OverLongLines)
{
    const std::string strSeq(100000, 'A');
    const std::string strDesc(50000, 'd');
    // The header line has 50004 characters. The buffer keeps 40959 of them, and without ">P1 "
    // that leaves 40955 for the description. The sequence line arrives in three reads, and "KK"
    // from the next line is joined to it.
    auto pReader = OpenOn(">P1 " + strDesc + "\n" + strSeq + "\nKK\n>P2\nMM\n");
    CProtein pro = pReader->ReadNextProtein();
    // Header: first 40959 characters only; sequence: every piece.
    EXPECT_EQ(pro.m_strDE, std::string(40959 - 4, 'd'));
    EXPECT_EQ(pro.m_strSQ, strSeq + "KK");
    pro = pReader->ReadNextProtein();
    EXPECT_EQ(pro.m_strAC, "P2");
    EXPECT_EQ(pro.m_strSQ, "MM");
    EXPECT_EQ(pReader->TotalProNumInFile(), 2u);

    // A line of exactly 40959 characters is one piece, not two.
    auto pExact = OpenOn(">P1\n" + std::string(40959, 'C') + "\r\n>P2\nM\n");
    // The CR is the character that no longer fits. The next read finds only "\r\n", which shrinks
    // to an empty line, adds nothing and lets ">P2" count as a line start.
    EXPECT_EQ(pExact->ReadNextProtein().m_strSQ, std::string(40959, 'C'));
    EXPECT_EQ(pExact->ReadNextProtein().m_strAC, "P2");
}

TEST_F(FastaReaderTest, CountAndPositions)
{
    CFastaReader reader;
    EXPECT_EQ(reader.TotalProNumInFile(), 0u) << "closed reader";
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/three.fasta")));
    EXPECT_EQ(reader.TotalProNumInFile(), 3u);
    // Counting leaves the stream at the end, so the sequential read below must fail until a
    // look-up rewinds.
    EXPECT_TRUE(reader.IsEnd());
    {
        COutputCapture quiet(COutputCapture::EStream::Out);
        EXPECT_TRUE(CatchPluginFailure([&] { reader.ReadNextProtein(); }).bThrown);
    }
    EXPECT_EQ(reader.ReadProteinByID(0).m_strAC, "sp|P12345|ABC_HUMAN");
    EXPECT_EQ(reader.ReadProteinByID(2).m_strAC, "P3");
    EXPECT_EQ(reader.ReadProteinByID(1).m_strSQ, "MKVlit");
    // Sequential reading goes on from the entry found.
    EXPECT_EQ(reader.ReadNextProtein().m_strAC, "P3");
}

TEST_F(FastaReaderTest, ReadingPastTheLastEntryFails)
{
    CFastaReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/three.fasta")));
    COutputCapture out(COutputCapture::EStream::Out);
    // Three entries have positions 0 to 2, so position 3 skips them all and the read that follows
    // finds nothing.
    const std::string strText = CatchPluginFailure([&] { reader.ReadProteinByID(3); }).strWhat;
    // The word comes from the standard library's own text for the out_of_range that substr throws.
    EXPECT_NE(strText.find("basic_string"), std::string::npos) << strText;
    // The innermost call comes first in the trace. Its three values are empty because cutting the
    // header threw before any was set.
    EXPECT_NE(strText.find("\t  at CFastaReader::ReadNextProtein() \n\t\t  strAC: \n\t\t  strDE: \n\t\t  strSQ: \n"
                           "\t  at CFastaReader::ReadProteinByID() \n"),
              std::string::npos)
        << strText;
    // Searching backwards from position 0 can match only at the very start, so npos means the text
    // does not begin with the trace.
    EXPECT_EQ(strText.rfind("\t  at", 0), std::string::npos) << "library message comes first";
    EXPECT_EQ(out.Stop(), "Read One Protein Entry procedure is error! strlen == 0 or first char != >!\n");
}

TEST_F(FastaReaderTest, FirstLineWithoutMarkerIsTakenAsHeaderWithWarning)
{
    auto pReader = OpenOn("xP9 odd\nMKV\n");
    COutputCapture out(COutputCapture::EStream::Out);
    const CProtein pro = pReader->ReadNextProtein();
    // The first character is dropped whatever it is, so "xP9" gives "P9".
    EXPECT_EQ(pro.m_strAC, "P9");
    EXPECT_EQ(pro.m_strDE, "odd");
    EXPECT_EQ(out.Stop(), "Read One Protein Entry procedure is error! strlen == 0 or first char != >!\n");
}

TEST_F(FastaReaderTest, EmptyFileFailsOnFirstRead)
{
    CFastaReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/empty.fasta")));
    EXPECT_EQ(reader.TotalProNumInFile(), 0u);
    COutputCapture quiet(COutputCapture::EStream::Out);
    // Position 0 skips nothing, so the failure comes from the first header read.
    EXPECT_NE(CatchPluginFailure([&] { reader.ReadProteinByID(0); }).strWhat.find("CFastaReader::ReadNextProtein"), std::string::npos);
}

TEST_F(FastaReaderTest, LookUpByAccession)
{
    CFastaReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/three.fasta")));
    CProtein pro = reader.ReadProteinByProAC("P1");
    EXPECT_EQ(pro.m_strAC, "P1");
    EXPECT_EQ(pro.m_strDE, "");
    EXPECT_EQ(pro.m_strSQ, "MKVlit");
    pro = reader.ReadProteinByProAC("P3");
    EXPECT_EQ(pro.m_strDE, "third entry");
    EXPECT_EQ(pro.m_strSQ, "ACDEFGHIKLMNPQRSTVWY");
    // Exact and case-sensitive; a miss is an empty record.
    for (const char *szMiss : {"p1", "P", "NOPE"}) {
        pro = reader.ReadProteinByProAC(szMiss);
        EXPECT_NE(pro.m_strAC, szMiss);
        EXPECT_TRUE(pro.m_strAC.empty() && pro.m_strSQ.empty()) << szMiss;
    }
    // An empty accession equals the still empty header accession, so no line is read and cutting
    // the empty header throws.
    EXPECT_NE(CatchPluginFailure([&] { reader.ReadProteinByProAC(""); }).strWhat.find("at CFastaReader::ReadProteinByProAC() \n"),
              std::string::npos);
}

TEST_F(FastaReaderTest, OpenAndClose)
{
    CFastaReader reader;
    EXPECT_FALSE(reader.Open(m_dir.Path("missing.fasta")));
    EXPECT_FALSE(reader.Open(m_dir.FsPath().string())) << "a folder";
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/three.fasta")));
    EXPECT_EQ(reader.ReadNextProtein().m_strSQ, "MKVLAAGGPEPTIDE");
    // Reopening starts over.
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/three.fasta")));
    EXPECT_EQ(reader.ReadNextProtein().m_strSQ, "MKVLAAGGPEPTIDE");
    reader.Close();
    // A second Close must do nothing.
    reader.Close();
    EXPECT_EQ(reader.TotalProNumInFile(), 0u);
}

TEST_F(FastaReaderTest, MassCalculate)
{
    CFastaReader reader;
    // Lower-case letters, digits and signs add nothing, so "P*E-P1" counts two P and one E. Kind 3
    // has no table and leaves only water, as does the empty sequence. X, B and Z have table values
    // of their own.
    struct Case {
        const char *szSQ;
        int nKind;
        double lfMass;
    } cases[] = {
        {"PEPTIDE", 1, 799.35994}, {"PEPTIDE", 2, 799.82806}, {"peptide", 1, 18.01056}, {"PEPTIDE", 3, 18.01056},
        {"", 1, 18.01056},         {"P*E-P1", 1, 97.05276 * 2 + 129.04259 + 18.01056},
        {"JUO", 1, 19.01056},      {"XBZ", 2, 113.1594 + 114.5962 + 128.6231 + 18.01056},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(reader.massCalculate(c.szSQ, c.nKind), c.lfMass, 1e-6) << c.szSQ << " kind " << c.nKind;
}
