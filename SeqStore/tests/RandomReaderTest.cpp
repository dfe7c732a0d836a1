#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "MemoryRandomReader.h"
#include "ProteinRandomReaderFactory.h"

using namespace ProteinIndex;

namespace {

const std::string FIXTURES = std::string(SUITE_TESTDATA_DIR) + "/seqstore";

std::unique_ptr<CRandomReader> OpenReader(const std::string &strDB, ProteinRandomReaderType eType = Protein_Random_Default)
{
    std::unique_ptr<CRandomReader> p(CProteinRandomReaderFactory().GetRandomSQReader(eType));
    p->Open(FIXTURES, strDB);
    return p;
}

std::string Pep(const CRandomReader &r, size_t tPos, unsigned char cLen)
{
    std::string s;
    r.ReadPepSQ(s, tPos, cLen);
    return s;
}

std::string PepEx(const CRandomReader &r, size_t tPos, unsigned char cLen)
{
    std::string s;
    r.ReadPepSQEX(s, tPos, cLen);
    return s;
}

std::string Protein(const CRandomReader &r, size_t tProID)
{
    std::string s;
    r.ReadProteinSQ(s, tProID);
    return s;
}

// A scratch directory removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        path = std::filesystem::temp_directory_path() /
               ("seqstore_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    void Write(const std::string &strName, const std::string &strText) const
    {
        std::ofstream(path / strName, std::ios::binary) << strText;
    }
};

} // namespace

TEST(RandomReader, ParsesProteinsAccessionsAndPositions)
{
    auto p = OpenReader("small.fasta");
    ASSERT_EQ(p->GetProteinNum(), 3u);
    EXPECT_EQ(Protein(*p, 0), "MKVLAkPEPTIDER"); // lines joined, case kept
    EXPECT_EQ(Protein(*p, 1), "");               // entry without residues keeps its number
    EXPECT_EQ(Protein(*p, 2), "ACDEF");          // blanks and empty lines dropped
    EXPECT_EQ(p->GetProteinAC(0), "sp|P1|ONE");
    EXPECT_EQ(p->GetProteinAC(1), "P2");         // tab ends the accession
    EXPECT_EQ(p->GetProteinAC(2), "P3");
    const size_t atPos[] = {0, 22, 30};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(p->GetProteinPos(i), atPos[i]);
        EXPECT_EQ(p->GetProteinSQPos(i), atPos[i] + 8);
    }
    EXPECT_EQ(Pep(*p, p->GetProteinSQPos(2), 5), "ACDEF");
    EXPECT_EQ(Pep(*p, p->GetProteinSQPos(0) + 6, 8), "PEPTIDER");
    EXPECT_EQ(p->PeekPepSQ(p->GetProteinSQPos(0), 3), "MKV");
}

TEST(RandomReader, ExtendedFormMarksTermini)
{
    auto p = OpenReader("small.fasta");
    const size_t t0 = p->GetProteinSQPos(0);
    EXPECT_EQ(PepEx(*p, t0, 3), "-.MKV.L");
    EXPECT_EQ(PepEx(*p, t0 + 6, 8), "k.PEPTIDER.-");
    EXPECT_EQ(PepEx(*p, t0, 14), "-.MKVLAkPEPTIDER.-");
    EXPECT_EQ(PepEx(*p, t0 + 2, 3), "K.VLA.k");

    std::string s;
    p->ReadProteinPepSQEX(s, 2, 1, 3);
    EXPECT_EQ(s, "A.CDE.F");
    p->ReadProteinPepSQEX(s, 0, 6, 8);
    EXPECT_EQ(s, "k.PEPTIDER.-");
}

TEST(RandomReader, OutOfRangeReadsFail)
{
    auto p = OpenReader("small.fasta");
    std::string s;
    const size_t t0 = p->GetProteinSQPos(0), t2 = p->GetProteinSQPos(2);
    struct Case {
        size_t tPos;
        unsigned char cLen;
    } const aBad[] = {
        {t0, 15},           // runs into the gap after protein 0
        {t0 - 1, 2},        // starts in the gap before it
        {0, 1},             // inside the first gap
        {t2 + 3, 3},        // past the end of the last protein
        {t2 + 100, 1},      // far outside the buffer
        {SIZE_MAX - 1, 5},  // would overflow pos + len
    };
    for (const Case &c : aBad) {
        EXPECT_THROW(p->ReadPepSQ(s, c.tPos, c.cLen), std::runtime_error) << c.tPos << "+" << int(c.cLen);
        EXPECT_THROW(p->ReadPepSQEX(s, c.tPos, c.cLen), std::runtime_error) << c.tPos << "+" << int(c.cLen);
    }
    EXPECT_THROW(p->ReadProteinSQ(s, 3), std::runtime_error);
    EXPECT_THROW(p->GetProteinPos(3), std::runtime_error);
    EXPECT_THROW(p->GetProteinSQPos(99), std::runtime_error);
    EXPECT_THROW(p->ReadProteinPepSQEX(s, 3, 0, 1), std::runtime_error);
    EXPECT_THROW(p->ReadProteinPepSQEX(s, 2, 3, 3), std::runtime_error);
    EXPECT_THROW(p->ReadProteinPepSQEX(s, 1, 0, 1), std::runtime_error); // empty protein
}

TEST(RandomReader, AllKindsGiveIdenticalResults)
{
    auto pRef = OpenReader("small.fasta");
    for (ProteinRandomReaderType eType : {Protein_Random_Index_Disk, Protein_Random_Index_Memory, Protein_Random_Index_Map}) {
        auto p = OpenReader("small.fasta", eType);
        ASSERT_EQ(p->GetProteinNum(), pRef->GetProteinNum());
        for (size_t i = 0; i < p->GetProteinNum(); ++i) {
            EXPECT_EQ(Protein(*p, i), Protein(*pRef, i));
            EXPECT_EQ(p->GetProteinPos(i), pRef->GetProteinPos(i));
            EXPECT_EQ(p->GetProteinSQPos(i), pRef->GetProteinSQPos(i));
        }
        EXPECT_EQ(PepEx(*p, 10, 4), PepEx(*pRef, 10, 4));
    }
    EXPECT_THROW(CProteinRandomReaderFactory().GetRandomSQReader(static_cast<ProteinRandomReaderType>(7)),
                 std::runtime_error);
}

TEST(RandomReader, ResolvesDatabaseName)
{
    // Exact name first, then ".fasta", then ".fa"; the work directory is normalised.
    EXPECT_EQ(Protein(*OpenReader("pref"), 0), "WWW");
    EXPECT_EQ(OpenReader("small")->GetProteinNum(), 3u);
    EXPECT_EQ(Protein(*OpenReader("tiny"), 0), "MKR");

    CMemoryRandomReader r;
    r.Open(FIXTURES + "  ", "tiny");
    EXPECT_EQ(r.GetDBPath(), FIXTURES + "/tiny.fa");

    try {
        r.Open(FIXTURES, "missing");
        FAIL() << "missing database opened";
    } catch (const std::runtime_error &e) {
        std::string strMsg = e.what();
        EXPECT_NE(strMsg.find("Cannot find the protein database!"), std::string::npos);
        for (const char *szTried : {"/missing\n", "/missing.fasta\n", "/missing.fa\n"})
            EXPECT_NE(strMsg.find(szTried), std::string::npos) << szTried;
    }
    // A directory named like the database is not a database.
    EXPECT_THROW(CMemoryRandomReader().Open(std::string(SUITE_TESTDATA_DIR), "seqstore"), std::runtime_error);
    EXPECT_THROW(CMemoryRandomReader().Open(FIXTURES, ""), std::runtime_error);
    // The failed Open left the earlier database in place.
    EXPECT_EQ(Protein(r, 0), "MKR");
}

TEST(RandomReader, AwkwardFastaFiles)
{
    auto p = OpenReader("empty.fasta");
    EXPECT_EQ(p->GetProteinNum(), 0u);
    std::string s;
    EXPECT_THROW(p->ReadProteinSQ(s, 0), std::runtime_error);

    p = OpenReader("headeronly.fasta");
    ASSERT_EQ(p->GetProteinNum(), 1u);
    EXPECT_EQ(p->GetProteinAC(0), "ONLY");
    EXPECT_EQ(Protein(*p, 0), "");

    p = OpenReader("crlf.fasta");
    ASSERT_EQ(p->GetProteinNum(), 2u);
    EXPECT_EQ(p->GetProteinAC(0), "C1");
    EXPECT_EQ(Protein(*p, 0), "MKRPEP");
    EXPECT_EQ(p->GetProteinAC(1), "C2");
    EXPECT_EQ(Protein(*p, 1), "GG");

    for (const char *szBad : {"noheader.fasta", "binary.fasta"})
        EXPECT_THROW(OpenReader(szBad), std::runtime_error) << szBad;
}

TEST(RandomReader, LongSingleLineProtein)
{
    TempDir dir;
    std::string strSQ(10 * 1024 * 1024, 'A');
    strSQ[0] = 'M';
    strSQ.back() = 'K';
    dir.Write("big.fasta", ">BIG\n" + strSQ); // no final newline
    CMemoryRandomReader r;
    r.Open(dir.path.string(), "big");
    ASSERT_EQ(r.GetProteinNum(), 1u);
    EXPECT_EQ(r.GetProteinLen(0), strSQ.size());
    std::string s;
    r.ReadPepSQEX(s, r.GetProteinSQPos(0) + strSQ.size() - 3, 3);
    EXPECT_EQ(s, "A.AAK.-");
}

TEST(RandomReader, RefusesPositionsBeyondLimit)
{
    TempDir dir;
    dir.Write("db.fasta", ">A\nMKVLA\n>B\nPEPTIDER\n");
    // Positions run up to 8 + 5 + 8 + 8 = 29 here.
    CMemoryRandomReader rFits(29);
    rFits.Open(dir.path.string(), "db");
    EXPECT_EQ(Pep(rFits, rFits.GetProteinSQPos(1), 8), "PEPTIDER");
    CMemoryRandomReader rTooBig(28);
    try {
        rTooBig.Open(dir.path.string(), "db");
        FAIL() << "oversized database opened";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("u32"), std::string::npos);
    }
    EXPECT_EQ(rTooBig.GetProteinNum(), 0u);
}
