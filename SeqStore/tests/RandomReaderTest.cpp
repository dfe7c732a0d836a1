/*
 * Tests the readers that serve protein databases: parsing, positions, range errors, name lookup,
 * checksums and the accession report. Small helpers open a database and return text by value, so
 * that an expectation fits on one line. Parser tests write a text to a scratch directory, open it
 * with many chunk sizes and compare one dump string, because the place where a chunk ends must not
 * show in the result. Where a load is meant to fail after a good one, the earlier database must
 * still be served.
 */
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include <peptideindex/SeqStore/AccessionReport.h>
#include <peptideindex/SeqStore/MemoryRandomReader.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>
#include <peptideindex/SeqStore/ResidueChecksum.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

using namespace ProteinIndex;

namespace {

const std::string FIXTURES = suitetest::TestDataPath("seqstore");

// The unique_ptr takes the factory's raw pointer before Open runs, so the reader is freed even
// when Open throws, as it does for noheader.fasta.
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

} // namespace

TEST(RandomReader, ParsesProteinsAccessionsAndPositions)
{
    auto p = OpenReader("small.fasta");
    ASSERT_EQ(p->GetProteinNum(), 3u);
    EXPECT_EQ(Protein(*p, 0), "MKVLAKPEPTIDER"); // lines joined, lowercase read as uppercase
    EXPECT_EQ(Protein(*p, 1), "");               // entry without residues keeps its number
    EXPECT_EQ(Protein(*p, 2), "ACDEF");          // blanks and empty lines dropped
    EXPECT_EQ(p->GetProteinAC(0), "sp|P1|ONE");
    EXPECT_EQ(p->GetProteinAC(1), "P2");         // tab ends the accession
    EXPECT_EQ(p->GetProteinAC(2), "P3");
    // Each position is the one before plus the 8-byte gap plus the protein's length: 0 + 8 + 14 =
    // 22, then 22 + 8 + 0 = 30 for the entry without residues.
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
    // Offset 0 has no residue before it and a peptide ending at offset 14 has none after it, so
    // those sides show "-". Offset 2 with length 3 lies inside the protein, between the K at
    // offset 1 and the K at offset 5.
    EXPECT_EQ(PepEx(*p, t0, 3), "-.MKV.L");
    EXPECT_EQ(PepEx(*p, t0 + 6, 8), "K.PEPTIDER.-");
    EXPECT_EQ(PepEx(*p, t0, 14), "-.MKVLAKPEPTIDER.-");
    EXPECT_EQ(PepEx(*p, t0 + 2, 3), "K.VLA.K");

    std::string s;
    // This form counts from the protein's first residue, not from the start of the residue space:
    // offset 1 with length 3 in ACDEF is CDE.
    p->ReadProteinPepSQEX(s, 2, 1, 3);
    EXPECT_EQ(s, "A.CDE.F");
    p->ReadProteinPepSQEX(s, 0, 6, 8);
    EXPECT_EQ(s, "K.PEPTIDER.-");
}

TEST(RandomReader, OutOfRangeReadsFail)
{
    auto p = OpenReader("small.fasta");
    std::string s;
    const size_t t0 = p->GetProteinSQPos(0), t2 = p->GetProteinSQPos(2);
    // Here t0 is 8, t2 is 38 and the space has 38 + 5 + 8 = 51 bytes. So t2 + 3 with length 3
    // covers E, F and one gap byte, and t2 + 100 lies outside. SIZE_MAX - 1 plus 5 wraps to 3,
    // which a check on the plain sum would accept.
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
    // Protein numbers run from 0 to 2, so 3 is the first bad one.
    EXPECT_THROW(p->ReadProteinSQ(s, 3), std::runtime_error);
    EXPECT_THROW(p->GetProteinPos(3), std::runtime_error);
    EXPECT_THROW(p->GetProteinSQPos(99), std::runtime_error);
    EXPECT_THROW(p->ReadProteinPepSQEX(s, 3, 0, 1), std::runtime_error);
    // The offset form is held to the protein's own length: 3 + 3 = 6 goes past the 5 residues of
    // ACDEF.
    EXPECT_THROW(p->ReadProteinPepSQEX(s, 2, 3, 3), std::runtime_error);
    EXPECT_THROW(p->ReadProteinPepSQEX(s, 1, 0, 1), std::runtime_error); // empty protein
}

TEST(RandomReader, AllKindsGiveIdenticalResults)
{
    auto pRef = OpenReader("small.fasta");
    for (ProteinRandomReaderType eType : {Protein_Random_Index_Disk, Protein_Random_Index_Memory, Protein_Random_Index_Map}) {
        auto p = OpenReader("small.fasta", eType);
        // A different count ends the test here, before the loop asks the reference for a protein
        // it may not have.
        ASSERT_EQ(p->GetProteinNum(), pRef->GetProteinNum());
        for (size_t i = 0; i < p->GetProteinNum(); ++i) {
            EXPECT_EQ(Protein(*p, i), Protein(*pRef, i));
            EXPECT_EQ(p->GetProteinPos(i), pRef->GetProteinPos(i));
            EXPECT_EQ(p->GetProteinSQPos(i), pRef->GetProteinSQPos(i));
        }
        // Position 10 is offset 2 of protein 0, so both readers should give K.VLAK.P.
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

    // This reader keeps "tiny" open through the failing calls below, and the last check of the
    // test reads it again. The blanks appended to the directory must not show up in the resolved
    // path.
    CMemoryRandomReader r;
    r.Open(FIXTURES + "  ", "tiny");
    EXPECT_EQ(r.GetDBPath(), FIXTURES + "/tiny.fa");

    try {
        r.Open(FIXTURES, "missing");
        FAIL() << "missing database opened";
    } catch (const std::runtime_error &e) {
        std::string strMsg = e.what();
        EXPECT_NE(strMsg.find("Cannot find the protein database!"), std::string::npos);
        // The line feed after each name keeps "/missing" from matching inside "/missing.fasta", so
        // each of the three candidates has to be listed on its own.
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
    // An empty file is a valid database with no proteins, so protein 0 is already out of range.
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
    suitetest::CScratchDir dir;
    // 10,485,760 residues on one line. The K put at the end lets the read below tell the true last
    // residue from the run of A before it.
    std::string strSQ(10 * 1024 * 1024, 'A');
    strSQ[0] = 'M';
    strSQ.back() = 'K';
    dir.Write("big.fasta", ">BIG\n" + strSQ); // no final newline
    CMemoryRandomReader r;
    r.Open(dir.FsPath().string(), "big");
    ASSERT_EQ(r.GetProteinNum(), 1u);
    EXPECT_EQ(r.GetProteinLen(0), strSQ.size());
    std::string s;
    // The last three residues are AAK, with an A in front and the terminus behind.
    r.ReadPepSQEX(s, r.GetProteinSQPos(0) + strSQ.size() - 3, 3);
    EXPECT_EQ(s, "A.AAK.-");
}

TEST(RandomReader, RefusesPositionsBeyondLimit)
{
    suitetest::CScratchDir dir;
    dir.Write("db.fasta", ">A\nMKVLA\n>B\nPEPTIDER\n");
    // Positions run up to 8 + 5 + 8 + 8 = 29 here.
    CMemoryRandomReader rFits(29);
    rFits.Open(dir.FsPath().string(), "db");
    EXPECT_EQ(Pep(rFits, rFits.GetProteinSQPos(1), 8), "PEPTIDER");
    // One below the highest position. That position, 29, is where the final gap starts, so the
    // gap's own 8 bytes do not count against the limit although the space has 37 bytes.
    CMemoryRandomReader rTooBig(28);
    try {
        rTooBig.Open(dir.FsPath().string(), "db");
        FAIL() << "oversized database opened";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("u32"), std::string::npos);
    }
    // A refused load leaves a new reader without proteins, not with the ones that still fitted.
    EXPECT_EQ(rTooBig.GetProteinNum(), 0u);
}

namespace {

// What a reader serves, as "AC=RESIDUES" per protein joined by '|'; also checks
// that proteins follow each other through 8-byte gaps of '\0'.
std::string Dump(const CMemoryRandomReader &r)
{
    const char *pSQ = r.GetSQBuffer();
    std::string s;
    size_t tPos = 0;
    // The extra turn at i == GetProteinNum() checks the final gap, which no protein follows. An
    // empty database makes only that turn and must have a space of 8 bytes.
    for (size_t i = 0; i <= r.GetProteinNum(); ++i) {
        if (i < r.GetProteinNum()) {
            EXPECT_EQ(r.GetProteinPos(i), tPos) << "protein " << i;
        }
        // Both strings are built with an explicit length, since a zero byte would end a plain C
        // string at once.
        EXPECT_EQ(std::string(pSQ + tPos, 8), std::string(8, '\0')) << "gap before protein " << i;
        if (i == r.GetProteinNum())
            break;
        s += (i ? "|" : "") + r.GetProteinAC(i) + "=" + Protein(r, i);
        // The running position is summed from gaps and lengths, so the next GetProteinPos is
        // checked against a separate count.
        tPos += 8 + r.GetProteinLen(i);
    }
    EXPECT_EQ(r.GetSQBufferSize(), tPos + 8);
    return s;
}

// Chunk sizes that cut a text of tSize bytes at every place, then the default.
std::vector<size_t> EveryChunkSize(size_t tSize)
{
    // For a text of 5 bytes this gives 1 to 6 and then 0: size 1 ends a chunk after every byte,
    // and size 6 holds the whole text with a byte to spare.
    std::vector<size_t> v;
    for (size_t t = 1; t <= tSize + 1; ++t)
        v.push_back(t);
    v.push_back(0); // 0: leave the reader's default
    return v;
}

std::string OpenDump(const suitetest::CScratchDir &dir, size_t tChunk)
{
    CMemoryRandomReader r;
    if (tChunk)
        r.SetChunkSize(tChunk);
    r.Open(dir.FsPath().string(), "db");
    return Dump(r);
}

} // namespace

TEST(RandomReader, SameResultWhereverChunksEnd)
{
    // In szDump, "P2=" stands for a protein without residues and a bare "=" for one that lacks an
    // accession too. A "|" may also belong to an accession, as in sp|P1|ONE, so the dump is
    // compared as a whole and never split.
    struct Case {
        const char *szWhat;
        std::string strText;
        const char *szDump;
    } const aCase[] = {
        {"header and lines split anywhere", ">sp|P1|ONE first protein\nMKVLA\nkPEPTIDER\n>P2\tsecond\n>P3\nA C D\n\nEF\n",
         "sp|P1|ONE=MKVLAKPEPTIDER|P2=|P3=ACDEF"},
        {"CRLF split anywhere", ">C1 crlf entry\r\nMKR\r\nPEP\r\n>C2\r\nGG\r\n\r\n", "C1=MKRPEP|C2=GG"},
        {"no final newline", ">A\nMKV\n>B\nPEP", "A=MKV|B=PEP"},
        {"header at the very end", ">A\nMK\n>B desc", "A=MK|B="},
        {"lone '>' at the end", ">A\nMK\n>", "A=MK|="},
        {"empty file", "", ""},
        {"blank lines before the first header", " \t\r\n\n\v\f\n>A\nM\n", "A=M"},
        {"lowercase residues read as uppercase", ">A\npeptidek\n>B\nPEPtideK\n", "A=PEPTIDEK|B=PEPTIDEK"},
        {"a final '*' is a stop mark, not a residue", ">A\nPEPTIDEK*\n>B\nMK*  \r\n\n>C\n*\n>D\nAA\n*", "A=PEPTIDEK|B=MK|C=|D=AA"},
        {"byte-order mark before the first header", "\xEF\xBB\xBF>A\nMK\n", "A=MK"},
        {"CR, tab and blank end the accession", ">A1\rx\n>A2\tx\n>A3 x\n>\n", "A1=|A2=|A3=|="},
        {"CR inside header lines that end in LF", ">A1 x\ry\r\r\n>A2\r\r\nMK\n>A3\r", "A1=|A2=MK|A3="},
        {"blanks inside residues", ">A\nM K\tV\rL\vA\fR \r\n", "A=MKVLAR"},
        {"header bytes are not checked", ">A\x01\xff\n>B \x01\xff\nMK\n", "A\x01\xff=|B=MK"},
    };
    for (const Case &c : aCase) {
        suitetest::CScratchDir dir;
        dir.Write("db.fasta", c.strText);
        // A text of n bytes is opened n + 2 times, each time with a new reader, so nothing carries
        // over from one chunk size to the next.
        for (size_t tChunk : EveryChunkSize(c.strText.size()))
            EXPECT_EQ(OpenDump(dir, tChunk), c.szDump) << c.szWhat << ", chunk size " << tChunk;
    }
}

TEST(RandomReader, SameFailureWhereverChunksEnd)
{
    struct Case {
        const char *szWhat;
        std::string strText;
        std::vector<std::string> vstrPart; // in the failure text
    } const aCase[] = {
        {"control byte", ">A\nMK\n\nM\x01K\n", {"Invalid byte in a sequence line!", "tLine = 4", "cByte = 1"}},
        {"high byte after CRLF lines", ">A\r\nMK\r\nM\xffK\r\n", {"Invalid byte", "tLine = 3", "cByte = 255"}},
        {"residues before the first header", "\n \r\nMK\n>A\n", {"Sequence text before the first header line!", "tLine = 3"}},
        {"invalid byte ahead of any header", "\x7fMK\n", {"Invalid byte", "tLine = 1", "cByte = 127"}},
        {"'*' inside a sequence", ">A\nPEPTIDEK*\nAAAAK*\n",
         {"Stop mark '*' before the end of the sequence!", "tLine = 3", "strProtein = A", "tStopLine = 2"}},
        {"digit in a sequence", ">P1 x\nPEP1TIDE\n", {"Character that is no residue letter", "tLine = 2", "cByte = 49", "strProtein = P1"}},
        {"'>' inside a line", ">A\nMK\n >B\n", {"Character that is no residue letter", "tLine = 3", "cByte = 62", "strProtein = A"}},
        {"gap '-' of an alignment", ">A\nMK--VL\n", {"no residue letter", "cByte = 45"}},
        {"a byte-order mark cut short", "\xEF\xBB>A\nMK\n", {"Invalid byte", "cByte = 239"}},
        // Read as one header, the file would give proteins without residues.
        {"lines ending in CR alone", ">P1 first\rMKVL\rAAK\r>P2\rGG\r", {"Lines end in a carriage return alone", "tLine = 1"}},
        {"one protein of lines ending in CR alone", ">P1\rMKVL\rAAK\r", {"Lines end in a carriage return alone"}},
        {"CR-only lines after LF ones", ">P0\nMK\n>P1 x\rMKVL\r>P2\rGG", {"Lines end in a carriage return alone", "tLine = 3"}},
    };
    for (const Case &c : aCase) {
        suitetest::CScratchDir dir;
        dir.Write("db.fasta", c.strText);
        std::string strFirst;
        for (size_t tChunk : EveryChunkSize(c.strText.size())) {
            CMemoryRandomReader r;
            // The good load comes first so that the check after the failure has an earlier
            // database to find. The chunk size is set after it and so applies only to the load
            // that must fail.
            r.Open(FIXTURES, "tiny");
            if (tChunk)
                r.SetChunkSize(tChunk);
            try {
                r.Open(dir.FsPath().string(), "db");
                // ADD_FAILURE records the problem and carries on, so the check below and the other
                // chunk sizes still run.
                ADD_FAILURE() << c.szWhat << " opened, chunk size " << tChunk;
            } catch (const std::runtime_error &e) {
                // The message from the first size, one byte per chunk, becomes the reference.
                // Later sizes must repeat it exactly, including line number and byte value.
                if (strFirst.empty())
                    strFirst = e.what();
                EXPECT_EQ(e.what(), strFirst) << c.szWhat << ", chunk size " << tChunk;
            }
            // The failed Open left the earlier database in place.
            EXPECT_EQ(Dump(r), "FA1=MKR") << c.szWhat << ", chunk size " << tChunk;
        }
        // Every message was compared with strFirst above, so searching that one for the expected
        // parts is enough.
        for (const std::string &strPart : c.vstrPart)
            EXPECT_NE(strFirst.find(strPart), std::string::npos) << c.szWhat << ": " << strPart << "\n" << strFirst;
        EXPECT_NE(strFirst.find("strPath = " + (dir.FsPath() / "db.fasta").string()), std::string::npos) << strFirst;
    }
}

TEST(RandomReader, GeneratedDatabaseAtOddChunkSizes)
{
    // Random proteins, line widths and line ends; the generator knows the answer.
    std::mt19937 rng(11);
    // 28 characters: twenty uppercase letters, then a, c, d and x in lowercase, then B, Z, U and
    // O. The modulo 28 below must match this length.
    const char *const szResidues = "ACDEFGHIKLMNPQRSTVWYacdxBZUO";
    for (const char *szEol : {"\n", "\r\n"}) {
        std::string strText, strDump;
        for (int i = 0; i < 300; ++i) {
            std::string strAC = "sp|Q" + std::to_string(rng() % 100000) + "|P" + std::to_string(i);
            // About one protein in seven gets no residues on purpose; the others get 0 to 399. The
            // blanks are only filler that the next loop overwrites.
            std::string strSQ(rng() % 7 == 0 ? 0 : rng() % 400, ' ');
            for (char &c : strSQ)
                c = szResidues[rng() % 28];
            strText += ">" + strAC + (rng() % 2 ? " some description OS=Homo sapiens" : "") + szEol;
            // Lines are 1 to 80 residues wide, so 100 residues at width 30 give lines of 30, 30,
            // 30 and 10. About one line in ten is followed by an empty one, which the reader has
            // to skip.
            const size_t tWidth = 1 + rng() % 80;
            for (size_t t = 0; t < strSQ.size(); t += tWidth)
                strText += strSQ.substr(t, tWidth) + (rng() % 10 == 0 ? szEol : "") + szEol;
            if (rng() % 5 == 0)
                strText += std::string("*") + szEol; // a stop mark ends some proteins
            // Uppercasing has to wait until strText holds the mixed-case residues: the file keeps
            // the lowercase letters, while the expected dump shows what the reader makes of them.
            for (char &c : strSQ)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            strDump += (i ? "|" : "") + strAC + "=" + strSQ;
        }
        suitetest::CScratchDir dir;
        dir.Write("db.fasta", strText);
        // Sizes from one byte to the whole text, then 0 for the reader's default. Small ones split
        // accessions and CRLF pairs; 64 and 4093 end at shifting places within the lines.
        for (size_t tChunk : {size_t(1), size_t(2), size_t(7), size_t(64), size_t(4093), strText.size(), size_t(0)})
            EXPECT_EQ(OpenDump(dir, tChunk), strDump) << "chunk size " << tChunk << ", eol " << strlen(szEol);
    }
}

TEST(RandomReader, ChecksumTellsResiduesAndBoundsApart)
{
    const std::string strBase = ">A\nPEPTIDEKAAAAK\n>B\nMKVLR\n";
    // Every call builds its own file and reader, so equal digests cannot come from a cached value.
    auto fnSum = [](const std::string &strText) {
        suitetest::CScratchDir dir;
        dir.Write("db.fasta", strText);
        CMemoryRandomReader r;
        r.Open(dir.FsPath().string(), "db");
        return r.GetResidueChecksum();
    };
    // The space has 8 + 13 + 8 + 5 + 8 = 42 bytes, so the digest takes five whole words and a tail
    // of 2 bytes.
    const uint64_t tBase = fnSum(strBase);
    // Same residues and bounds under other headers, line breaks and case: same database.
    EXPECT_EQ(fnSum(">A other header\npeptidek\nAAAAK*\n>B\r\nMKVLR\r\n"), tBase);
    // In turn: the last residue of A changes; its K moves to the front of B, which keeps the size
    // at 42 but shifts the bound; the proteins swap places; and an empty third protein adds a gap,
    // making 50 bytes.
    for (const char *sz : {">A\nPEPTIDEKAAAAR\n>B\nMKVLR\n", ">A\nPEPTIDEKAAAA\n>B\nKMKVLR\n",
                           ">B\nMKVLR\n>A\nPEPTIDEKAAAAK\n", ">A\nPEPTIDEKAAAAK\n>B\nMKVLR\n>C\n"})
        EXPECT_NE(fnSum(sz), tBase) << sz;
}

// Indexes record the digest, so it never changes: the one fold written out step by
// step, whatever the length and however the words are handed in.
TEST(RandomReader, ChecksumIsTheDigestIndexesRecord)
{
    // Shares no code with CResidueChecksum, so a changed constant, shift or seed there shows up as
    // a mismatch here.
    auto fnPlain = [](const std::string &str) {
        const uint64_t K = 0x9E3779B97F4A7C15ull;
        uint64_t h = K ^ str.size();
        size_t i = 0;
        for (; i + 8 <= str.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, str.data() + i, 8);
            h = (h ^ w) * K;
            h ^= h >> 29;
        }
        uint64_t w = 0;
        std::memcpy(&w, str.data() + i, str.size() - i);
        h = (h ^ w) * K;
        return h ^ (h >> 32);
    };
    std::mt19937 rng(5);
    std::string str;
    // Covers each length from 0 to 40, and with it every tail of 0 to 7 bytes, then 77, 114, 151
    // and 188.
    for (size_t tLen = 0; tLen < 200; tLen += tLen < 40 ? 1 : 37) {
        str.resize(tLen);
        for (char &c : str)
            c = static_cast<char>('A' + rng() % 26);
        for (size_t tPiece : {size_t(8), size_t(24), tLen}) {
            CResidueChecksum sum(tLen);
            size_t tDone = 0;
            // Fold takes whole words only, so tDone stays a multiple of 8. With length 77 and
            // pieces of 24, three calls take 72 bytes and Finish gets the last 5. Below 8 bytes
            // the loop never runs, and Finish does all the work.
            while (str.size() - tDone >= 8)
                tDone += sum.Fold(str.data() + tDone, std::min(tPiece, str.size() - tDone));
            EXPECT_EQ(sum.Finish(str.data() + tDone, str.size() - tDone), fnPlain(str))
                << "length " << tLen << ", pieces of " << tPiece;
        }
    }
}

// A store told the residue space's size folds the checksum while it reads: the
// same digest as the one computed after, whatever the chunks; a wrong size
// only loses the early fold.
TEST(RandomReader, ChecksumFoldedWhileReadingIsTheSame)
{
    std::mt19937 rng(11);
    std::string strText;
    for (int i = 0; i < 40; ++i) {
        strText += ">P" + std::to_string(i) + " x\n";
        const size_t tLen = rng() % 150;
        // A line ends after every 60th residue. A length of 60 or 120 therefore gets a second line
        // end from the append below, which leaves an empty line in the text.
        for (size_t t = 0; t < tLen; ++t)
            strText += std::string(1, "ACDEFGHIKLMNPQRSTVWY"[rng() % 20]) + (t % 60 == 59 ? "\n" : "");
        strText += "\n";
    }
    suitetest::CScratchDir dir;
    dir.Write("db.fasta", strText);
    CMemoryRandomReader plain;
    plain.Open(dir.FsPath().string(), "db");
    const size_t tSpace = plain.GetSQBufferSize();
    const uint64_t tSum = plain.GetResidueChecksum();
    // The size seeds the digest, so a fold begun with any of the three wrong sizes would end in
    // another value. Those loads must still report tSum, just as the one given the right size
    // does.
    for (size_t tExpect : {tSpace, tSpace - 1, tSpace + 8, size_t(1)})
        for (size_t tChunk : {size_t(1), size_t(7), size_t(4096)}) {
            CMemoryRandomReader r;
            r.SetChunkSize(tChunk);
            r.ExpectResidueSpace(tExpect);
            r.Open(dir.FsPath().string(), "db");
            EXPECT_EQ(r.GetResidueChecksum(), tSum) << "expected " << tExpect << ", chunk " << tChunk;
        }
}

TEST(RandomReader, HeaderDenseFileOutgrowsItsFirstReservation)
{
    // Gaps take 8 bytes for a 2-byte header line, so the residue space ends up
    // four times the file size, with the growth falling inside a residue line.
    suitetest::CScratchDir dir;
    std::string strText;
    for (int i = 0; i < 250000; ++i)
        strText += ">\n";
    std::string strSQ(200000, 'A');
    // The closing K makes a lost or misplaced tail visible after the buffer has moved to a larger
    // block.
    strSQ.back() = 'K';
    dir.Write("dense.fasta", strText + ">LAST x\n" + strSQ + "\n");
    CMemoryRandomReader r;
    r.Open(dir.FsPath().string(), "dense");
    ASSERT_EQ(r.GetProteinNum(), 250001u);
    EXPECT_EQ(r.GetProteinPos(250000), 8u * 250000);
    EXPECT_EQ(r.GetProteinAC(250000), "LAST");
    EXPECT_EQ(Protein(r, 250000), strSQ);
    EXPECT_EQ(Protein(r, 123456), "");
    // 250,001 proteins have 250,002 gaps, counting the final one: 2,000,016 bytes plus 200,000
    // residues make 2,200,016.
    EXPECT_EQ(r.GetSQBufferSize(), 8u * 250002 + strSQ.size());
}

// A file large enough for the lists to be placed in one mapping, dense enough
// in proteins and long accessions to outgrow the room reserved there.
TEST(RandomReader, ListsOutgrowTheirFirstRoomInALargeFile)
{
    suitetest::CScratchDir dir;
    std::string strText;
    const size_t tProteins = 100000;
    // Accession and residues follow from the protein number alone, so the checks can work them out
    // again without storing them. Protein 7 has 1 + 7 % 5 = 3 residues of the letter at index 7,
    // so III.
    auto fnAC = [](size_t i) { return "ACC" + std::to_string(i) + std::string(30, 'x'); };
    auto fnSQ = [](size_t i) { return std::string(1 + i % 5, "ACDEFGHIKLMNPQRSTVWY"[i % 20]); };
    for (size_t i = 0; i < tProteins; ++i)
        strText += ">" + fnAC(i) + " d\n" + fnSQ(i) + "\n";
    // Guards the premise that the file is large: the text comes to 4,588,890 bytes, above the
    // 4,194,304 asked for. Shorter accessions or fewer proteins could make the test pass without
    // reaching the case it is meant for.
    ASSERT_GT(strText.size(), size_t(4) << 20);
    dir.Write("big.fasta", strText);
    CMemoryRandomReader r;
    r.Open(dir.FsPath().string(), "big");
    ASSERT_EQ(r.GetProteinNum(), tProteins);
    size_t tPos = 0;
    for (size_t i = 0; i < tProteins; ++i) {
        // ASSERT stops at the first wrong position; every later one would be off as well and flood
        // the output.
        ASSERT_EQ(r.GetProteinPos(i), tPos) << i;
        tPos += 8 + fnSQ(i).size();
    }
    for (size_t i : {size_t(0), size_t(4095), size_t(77777), tProteins - 1}) {
        EXPECT_EQ(r.GetProteinAC(i), fnAC(i));
        EXPECT_EQ(Protein(r, i), fnSQ(i));
    }
    const size_t *pPos = r.GetProteinPosList();
    ASSERT_NE(pPos, nullptr);
    // The list has one entry more than there are proteins, so index tProteins is valid here, while
    // GetProteinPos would refuse that number.
    EXPECT_EQ(pPos[tProteins - 1], r.GetProteinPos(tProteins - 1));
    EXPECT_EQ(pPos[tProteins], tPos); // where the final gap starts
}

// Enough proteins for the table to wrap and probe far; a set in file order gives the answer.
TEST(RandomReader, AccessionReportCountsMissingAndRepeated)
{
    suitetest::CScratchDir dir;
    std::mt19937 rng(7);
    std::string strText;
    std::set<std::string> setSeen;
    CAccessionReport expect;
    for (size_t i = 0; i < 6000; ++i) {
        // About one accession in fifty is empty. The others come from only 4000 numbers for nearly
        // 6000 proteins, so repeats are bound to occur.
        std::string strAC = rng() % 50 == 0 ? "" : "sp|P" + std::to_string(rng() % 4000) + "|X";
        strText += ">" + strAC + " protein\nMK\n";
        // The post-increments compare the old count with zero, so only the first hit is
        // remembered. A repeat is counted when insert finds the accession already present: one
        // that occurs three times adds two. Empty accessions stay out of the set and are never
        // counted as repeats.
        if (strAC.empty()) {
            if (expect.tEmpty++ == 0)
                expect.tFirstEmpty = i;
        } else if (!setSeen.insert(strAC).second && expect.tRepeated++ == 0) {
            expect.strFirstRepeated = strAC;
        }
    }
    dir.Write("acc.fasta", strText);
    CMemoryRandomReader r;
    r.Open(dir.FsPath().string(), "acc");
    const CAccessionReport report = CheckAccessions(r);
    // Without at least one of each, the comparisons below would hold for a report that finds
    // nothing.
    EXPECT_GT(expect.tEmpty, 0u);
    EXPECT_GT(expect.tRepeated, 0u);
    EXPECT_EQ(report.tEmpty, expect.tEmpty);
    EXPECT_EQ(report.tFirstEmpty, expect.tFirstEmpty);
    EXPECT_EQ(report.tRepeated, expect.tRepeated);
    EXPECT_EQ(report.strFirstRepeated, expect.strFirstRepeated);

    // The temporary reader lives until the end of this statement, which covers the whole call. Its
    // accessions sp|P1|ONE, P2 and P3 are all present and distinct.
    const CAccessionReport none = CheckAccessions(*OpenReader("small.fasta"));
    EXPECT_EQ(none.tEmpty + none.tRepeated, 0u);
}
