/*
 * Exercises the FASTA writer through the CSeqSaver interface its factory returns: the exact bytes
 * on disk, replacement of old content, failure results and round trips. The fixture supplies a
 * scratch directory, and two helpers build records and predictable sequences. The round trips
 * write records, close the writer, then read the file with CFastaReader and compare accession,
 * description and sequence.
 */
#include <gtest/gtest.h>

#include <memory>

#include <peptideindex/plugins/SeqLoader/DATReader.h>
#include <peptideindex/plugins/SeqLoader/FastaReader.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/plugins/SeqSaver/SeqSaverFactory.h>
#include <peptideindex/testsupport/TestPaths.h>

using namespace suitetest;
using proteomics_sdk::CDATReader;
using proteomics_sdk::CFastaReader;
using proteomics_sdk::CProtein;
using proteomics_sdk::CSeqSaver;
using proteomics_sdk::CSeqSaverFactory;

namespace {

// googletest constructs a new fixture object for each TEST_F, so m_dir is not carried from one
// test to the next.
class FastaWriterTest : public ::testing::Test {
protected:
    CScratchDir m_dir;
};

CProtein MakeProtein(const std::string &strAC, const std::string &strDE, const std::string &strSQ)
{
    CProtein pro;
    pro.m_strAC = strAC;
    pro.m_strDE = strDE;
    pro.m_strSQ = strSQ;
    return pro;
}

// Position i holds letter i % 20, so the content follows from the length alone: Residues(61) ends
// in 'A', because 60 % 20 is 0.
std::string Residues(std::size_t n)
{
    const std::string strAlphabet = "ACDEFGHIKLMNPQRSTVWY";
    std::string str;
    for (std::size_t i = 0; i < n; ++i)
        str += strAlphabet[i % strAlphabet.size()];
    return str;
}

} // namespace

TEST_F(FastaWriterTest, FactoryServesFastaOnly)
{
    const CSeqSaverFactory factory;
    // The served kind is asked of the copy and the unserved ones of the original, so a copied
    // factory is covered too.
    const CSeqSaverFactory copy(factory);
    std::unique_ptr<CSeqSaver> pSaver(copy.GetSeqSaver(ProDB_Fasta));
    ASSERT_NE(pSaver, nullptr);
    EXPECT_EQ(pSaver->GetDBType(), ProDB_Fasta);
    for (int nKind : {1, 2, 9})
        EXPECT_EQ(factory.GetSeqSaver(static_cast<ProDataBaseType>(nKind)), nullptr) << nKind;
}

TEST_F(FastaWriterTest, LineLayout)
{
    const std::string s130 = Residues(130), s120 = Residues(120);
    // P1 needs two full lines and a rest of 10, and P2 fills its lines exactly, which leaves an
    // empty closing line. P3 shows that the space after the accession stays when there is no
    // description. P4 shows that lower case, '*' and digits pass through unchanged.
    struct Case {
        CProtein pro;
        std::string strExpected;
    } cases[] = {
        {MakeProtein("P1", "Test protein", s130),
         ">P1 Test protein\n" + s130.substr(0, 60) + "\n" + s130.substr(60, 60) + "\n" + s130.substr(120) + "\n"},
        {MakeProtein("P2", "D", s120), ">P2 D\n" + s120.substr(0, 60) + "\n" + s120.substr(60) + "\n\n"},
        {MakeProtein("P3", "", ""), ">P3 \n\n"},
        {MakeProtein("P4", "", "mk*1"), ">P4 \nmk*1\n"},
    };
    for (const Case &c : cases) {
        // The cases share one path, so each Open also has to discard the file of the case before.
        const std::string strPath = m_dir.Path("out.fasta");
        std::unique_ptr<CSeqSaver> pSaver(CSeqSaverFactory().GetSeqSaver(ProDB_Fasta));
        ASSERT_TRUE(pSaver->Open(strPath));
        EXPECT_TRUE(pSaver->WriteProteinToTargetFile(c.pro));
        // IsEnd reports the stream's eof bit, which writing does not set.
        EXPECT_FALSE(pSaver->IsEnd());
        pSaver->Close();
        EXPECT_EQ(ReadFile(strPath), c.strExpected) << c.pro.m_strAC;
    }
}

TEST_F(FastaWriterTest, OpenReplacesAndAppendsInOrder)
{
    // The old line is longer than both new records together, so leftover bytes would show if Open
    // did not truncate.
    const std::string strPath = m_dir.Write("out.fasta", "old content that is much longer than the new\n");
    std::unique_ptr<CSeqSaver> pSaver(CSeqSaverFactory().GetSeqSaver(ProDB_Fasta));
    ASSERT_TRUE(pSaver->Open(strPath));
    pSaver->WriteProteinToTargetFile(MakeProtein("A", "a", "M"));
    pSaver->WriteProteinToTargetFile(MakeProtein("B", "b", "K"));
    // Written lines are flushed at once, before Close.
    EXPECT_EQ(ReadFile(strPath), ">A a\nM\n>B b\nK\n");
    pSaver->Close();
    // Opening an output stream creates no folders, so this gives false rather than an exception.
    EXPECT_FALSE(pSaver->Open(m_dir.Path("no/such/folder/out.fasta")));
}

TEST_F(FastaWriterTest, FailedWritesAreReported)
{
    std::unique_ptr<CSeqSaver> pSaver(CSeqSaverFactory().GetSeqSaver(ProDB_Fasta));
    EXPECT_FALSE(pSaver->WriteProteinToTargetFile(MakeProtein("A", "", "M"))) << "not open";
    // On Linux this device opens normally but fails writes as a full disk would. The error shows
    // when std::endl flushes, and good() then turns it into false. Systems without the device skip
    // this half.
    if (std::filesystem::exists("/dev/full")) {
        ASSERT_TRUE(pSaver->Open("/dev/full"));
        EXPECT_FALSE(pSaver->WriteProteinToTargetFile(MakeProtein("A", "", "M"))) << "disk full";
        pSaver->Close();
    }
}

TEST_F(FastaWriterTest, RoundTripThroughFastaReader)
{
    // 61 residues push a single one onto a second line, P2 has neither description nor sequence,
    // 120 residues end in an empty line, and the two spaces in "x  y" must survive.
    const std::vector<CProtein> vIn = {
        MakeProtein("sp|P1|A_HUMAN", "Alpha OS=Homo sapiens", Residues(61)), MakeProtein("P2", "", ""),
        MakeProtein(std::string(100, 'a'), "long accession", Residues(120)), MakeProtein("P4", "x  y", "MkV")};
    const std::string strPath = m_dir.Path("round.fasta");
    std::unique_ptr<CSeqSaver> pSaver(CSeqSaverFactory().GetSeqSaver(ProDB_Fasta));
    ASSERT_TRUE(pSaver->Open(strPath));
    for (const CProtein &pro : vIn)
        ASSERT_TRUE(pSaver->WriteProteinToTargetFile(pro));
    pSaver->Close();

    CFastaReader reader;
    ASSERT_TRUE(reader.Open(strPath));
    EXPECT_EQ(reader.TotalProNumInFile(), vIn.size());
    for (const CProtein &pro : vIn) {
        // Records are looked up by accession here; the flat-file test walks the file with
        // ReadNextProtein instead.
        const CProtein back = reader.ReadProteinByProAC(pro.m_strAC);
        EXPECT_EQ(back.m_strAC, pro.m_strAC);
        EXPECT_EQ(back.m_strDE, pro.m_strDE);
        EXPECT_EQ(back.m_strSQ, pro.m_strSQ);
    }
}

// Swiss-Prot flat file from Debian's emboss-test package, converted to FASTA and read back.
TEST_F(FastaWriterTest, RealDatFileRoundTrip)
{
    const char *szSwissDat = "/usr/share/EMBOSS/test/swiss/seq.dat";
    CDATReader dat;
    if (!dat.Open(szSwissDat))
        GTEST_SKIP() << szSwissDat << " missing (package emboss-test)";
    std::vector<CProtein> vIn;
    while (!dat.IsEnd()) {
        CProtein pro = dat.ReadNextProtein();
        // A read that brings no accession is not counted as an entry.
        if (!pro.m_strAC.empty())
            vIn.push_back(pro);
    }
    ASSERT_EQ(vIn.size(), 100u);

    const std::string strPath = m_dir.Path("seq.fasta");
    std::unique_ptr<CSeqSaver> pSaver(CSeqSaverFactory().GetSeqSaver(ProDB_Fasta));
    ASSERT_TRUE(pSaver->Open(strPath));
    for (const CProtein &pro : vIn)
        ASSERT_TRUE(pSaver->WriteProteinToTargetFile(pro));
    pSaver->Close();

    CFastaReader reader;
    ASSERT_TRUE(reader.Open(strPath));
    std::size_t i = 0;
    // The bound on i keeps vIn[i] in range if the reader yields too many records. The checks after
    // the loop catch both cases: too few leave i short, too many leave IsEnd false.
    while (!reader.IsEnd() && i < vIn.size()) {
        const CProtein back = reader.ReadNextProtein();
        EXPECT_EQ(back.m_strAC, vIn[i].m_strAC);
        EXPECT_EQ(back.m_strDE, vIn[i].m_strDE);
        EXPECT_EQ(back.m_strSQ, vIn[i].m_strSQ);
        ++i;
    }
    EXPECT_EQ(i, vIn.size());
    EXPECT_TRUE(reader.IsEnd());
}
