/*
 * Runs the SeqConvert program as a separate process and judges it by its exit status, its two
 * output streams and the files it leaves. Inputs are either fixtures from the test data or small
 * files written into the scratch folder of the test, where the outputs go too. The usage and
 * failure tests are tables: a new case is one more row, and the loop below applies the same checks
 * to all rows.
 */
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

using suitetest::CRun;
using suitetest::ReadFile;

namespace {

const std::string strFixtures = suitetest::TestDataPath("plugins/");

// GoogleTest builds a new fixture object for each test, so files are shared between the runs
// inside one test but not between tests.
class SeqConvertTest : public ::testing::Test {
protected:
    std::string Path(const std::string &strName) const { return m_dir.Path(strName); }
    std::string WriteInput(const std::string &strName, const std::string &strContent) const
    {
        return m_dir.Write(strName, strContent);
    }
    // strContent gzip-compressed, cut to its first tCut bytes.
    std::string WriteGz(const std::string &strName, const std::string &strContent,
                        std::size_t tCut = std::string::npos) const
    {
        // zlib writes to a file, so the whole stream goes to a temporary name first and is then
        // read back, cut and stored under the final name.
        const std::string strTmp = Path(strName + ".tmp");
        gzFile gz = gzopen(strTmp.c_str(), "wb");
        EXPECT_NE(gz, nullptr);
        gzwrite(gz, strContent.data(), static_cast<unsigned>(strContent.size()));
        // Closing writes out the rest of the stream and its trailer, so it must come before the
        // file is read back.
        gzclose(gz);
        // With the default tCut, substr keeps the complete stream.
        const std::string strPath = WriteInput(strName, ReadFile(strTmp).substr(0, tCut));
        std::filesystem::remove(strTmp);
        return strPath;
    }

    // strArgs: arguments separated by blanks (none of these paths holds one).
    CRun Run(const std::string &strArgs) const
    {
        // An empty strArgs gives an empty argument list, which the first row of UsageErrors relies
        // on.
        std::istringstream in(strArgs);
        std::vector<std::string> vArgs;
        for (std::string str; in >> str;)
            vArgs.push_back(str);
        return suitetest::RunProgram("SeqConvert", vArgs);
    }

    suitetest::CScratchDir m_dir;
};

} // namespace

TEST_F(SeqConvertTest, ConvertsFastaAndDat)
{
    CRun r = Run(strFixtures + "crlf.fasta " + Path("a.fasta"));
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    // The second header ends in a blank because the entry has no description; the blank is part of
    // the expected text.
    EXPECT_EQ(ReadFile(Path("a.fasta")), ">P1 first\nMKVLIT\n>P2 \nAAA\n");
    EXPECT_NE(r.strOut.find("2 entries written"), std::string::npos);

    r = Run(strFixtures + "two.dat " + Path("b.fasta") + " --from dat");
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    // The header joins accession and entry name with '|'. The second entry has nothing after its
    // dash, so its line ends in a blank.
    EXPECT_EQ(ReadFile(Path("b.fasta")),
              ">Q1|PROX_TEST Protein X - Testus organismus\nMKVLAAGG\n>Q9|NOOS_TEST Lonely protein - \nMKV\n");
    // The format is recognised without --from.
    r = Run(strFixtures + "two.dat " + Path("c.fasta"));
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    EXPECT_EQ(ReadFile(Path("c.fasta")), ReadFile(Path("b.fasta")));

    // Compressed, as downloaded: the same result, and no decompressed copy left.
    r = Run(WriteGz("two.dat.gz", ReadFile(strFixtures + "two.dat")) + " " + Path("d.fasta"));
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    EXPECT_EQ(ReadFile(Path("d.fasta")), ReadFile(Path("b.fasta")));
    // Here --from is given as well, so the format found in the decompressed copy has to agree with
    // it.
    r = Run(WriteGz("crlf.fasta.gz", ReadFile(strFixtures + "crlf.fasta")) + " " + Path("e.fasta") + " --from fasta");
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    EXPECT_EQ(ReadFile(Path("e.fasta")), ReadFile(Path("a.fasta")));
    // Run puts "gunzip" into the name of its temporary file and places it beside OUT, so a
    // leftover would show up in this folder.
    for (const auto &entry : std::filesystem::directory_iterator(m_dir.Dir()))
        EXPECT_EQ(entry.path().filename().string().find("gunzip"), std::string::npos) << entry.path();
}

TEST_F(SeqConvertTest, Decoys)
{
    CRun r = Run(strFixtures + "crlf.fasta " + Path("rev.fasta") + " --decoy reverse --targets-and-decoys");
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    // The target keeps its own order although the reversing generator turns its input round.
    EXPECT_EQ(ReadFile(Path("rev.fasta")),
              ">P1 first\nMKVLIT\n>REVERSE_P1 first\nTILVKM\n>P2 \nAAA\n>REVERSE_P2 \nAAA\n");

    r = Run(strFixtures + "three.fasta " + Path("only.fasta") + " --decoy reverse");
    ASSERT_EQ(r.nStatus, 0) << r.strErr;
    // rfind with position 0 tests the start of the file: the first entry is already a decoy, so no
    // target was written ahead of it.
    EXPECT_EQ(ReadFile(Path("only.fasta")).rfind(">REVERSE_sp|P12345|ABC_HUMAN Protein ABC", 0), 0u);

    // OUT is appended after the options, which works because Parse collects the two file names
    // wherever they stand.
    const std::string strShuffle = strFixtures + "three.fasta --decoy shuffle --targets-and-decoys ";
    ASSERT_EQ(Run(strShuffle + Path("s1.fasta") + " --seed 11").nStatus, 0);
    ASSERT_EQ(Run(strShuffle + Path("s2.fasta") + " --seed 11").nStatus, 0);
    ASSERT_EQ(Run(strShuffle + Path("s3.fasta") + " --seed 12").nStatus, 0);
    const std::string strS1 = ReadFile(Path("s1.fasta"));
    // The same seed must repeat the decoy set exactly, and another seed must change it. Each run
    // is a new process, so no generator state carries over.
    EXPECT_EQ(strS1, ReadFile(Path("s2.fasta")));
    EXPECT_NE(strS1, ReadFile(Path("s3.fasta")));
    EXPECT_NE(strS1.find(">SHUFFLE_P3 third entry\n"), std::string::npos) << strS1;
}

TEST_F(SeqConvertTest, UsageErrors)
{
    // Each refusal is one line naming the fault, then the usage text of --help.
    const CRun help = Run("--help");
    // The text of this run is compared with every refusal below, so it has to be right first.
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_NE(help.strOut.find("--targets-and-decoys"), std::string::npos);
    // The names in these rows need no files behind them, since Parse refuses the arguments before
    // anything is opened. The last row is caught by comparing the two names.
    const struct {
        const char *szArgs, *szError;
    } cases[] = {
        {"", "expected IN and OUT"},
        {"onlyone.fasta", "expected IN and OUT"},
        {"a b c", "unexpected argument c (expected IN and OUT)"},
        {"a b --from embl", "unknown format for --from: embl"},
        {"a b --decoy sideways", "unknown kind for --decoy: sideways"},
        {"a b --seed", "--seed needs a value"},
        {"a b --seed -3", "--seed needs a whole number from 0 to 4294967295, not -3"},
        {"a b --seed 99999999999", "--seed needs a whole number from 0 to 4294967295, not 99999999999"},
        {"a b --targets-and-decoys", "--targets-and-decoys needs --decoy"},
        {"a b --seed 5", "--seed only applies to --decoy shuffle"},                // no decoys to seed
        {"a b --decoy reverse --seed 5", "--seed only applies to --decoy shuffle"}, // reversing takes no seed
        {"a b --frobnicate", "unknown option --frobnicate"},
        {"same.fasta same.fasta", "IN and OUT are the same file"},
    };
    for (const auto &c : cases) {
        // Adds the arguments to a failure message, as all rows fail at the same source lines.
        SCOPED_TRACE(c.szArgs);
        const CRun r = Run(c.szArgs);
        EXPECT_EQ(r.nStatus, 2);
        // Compares the whole stream, so an additional line of output would fail the test too.
        EXPECT_EQ(r.strErr, std::string("SeqConvert: ") + c.szError + "\n\n" + help.strOut);
        EXPECT_EQ(r.strOut, "");
    }
}

TEST_F(SeqConvertTest, Failures)
{
    // Holds strings rather than pointers because the paths are known only at run time. The
    // WriteInput and WriteGz calls inside the rows create their files while the table is being
    // built, before the first run.
    struct Case {
        // strErrPart may stand anywhere in the error text. In the cut.dat row the first entry
        // declares 12 residues but holds the 4 of MKVL, while the entry after it is complete. The
        // elf.bin row passes its length of 9 because the bytes include a zero, which would end a
        // plain literal early. In the bin.gz row the unpacked content starts with the gzip bytes
        // again; it is not unpacked a second time but refused by its first line.
        std::string strArgs, strErrPart;
    } cases[] = {
        {Path("missing.fasta") + " " + Path("o.fasta"), "cannot open"},
        {strFixtures + "not_a_db.txt " + Path("o.fasta"), "neither a FASTA nor a DAT file"},
        {strFixtures + "three.fasta " + Path("o.fasta") + " --from dat", "is not a DAT file"},
        {strFixtures + "truncated.dat " + Path("o.fasta"), "ends before its sequence"},
        {strFixtures + "three.fasta " + Path("no/folder/o.fasta"), "cannot create"},
        // The declared length tells a sequence cut inside an entry (the file goes on).
        {WriteInput("cut.dat", "ID   CUT_A Reviewed; 12 AA.\nAC   C1;\nSQ   SEQUENCE 12 AA;\n     MKVL\n//\n"
                               "ID   CUT_B Reviewed; 2 AA.\nAC   C2;\nSQ   SEQUENCE 2 AA;\n     MK\n//\n") +
             " " + Path("o.fasta"),
         "entry C1|CUT_A of " + Path("cut.dat") + ": its sequence has 4 residues, its ID line declares 12"},
        {WriteInput("ctl.dat", "ID   CTL_A Reviewed; 4 AA.\nAC   K1;\nSQ   SEQUENCE 4 AA;\n     MK\x01L\n//\n") + " " +
             Path("o.fasta"),
         "entry K1|CTL_A of " + Path("ctl.dat") + ": control byte 0x01 in its sequence at residue 3"},
        {WriteInput("ctl.fasta", ">P1 x\nMKV\x02L\n") + " " + Path("o.fasta"), "control byte 0x02"},
        // Residues that are no letters: the FASTA written would split at a '>' that starts a line, and the
        // protein store refuses the others.
        {WriteInput("gt.fasta", ">P1 x\nMK>V\n") + " " + Path("o.fasta"),
         "entry P1 of " + Path("gt.fasta") + ": '>' in its sequence at residue 3 is no amino-acid letter"},
        {WriteInput("digit.dat", "ID   DG_T\nAC   D1;\nSQ\n     MK1V\n//\n") + " " + Path("o.fasta"),
         "entry D1|DG_T of " + Path("digit.dat") + ": '1' in its sequence at residue 3 is no amino-acid letter"},
        // Bytes of a binary file are shown escaped, never raw.
        {WriteInput("elf.bin", std::string("\x7f" "ELF\x02\x01\0\xff\n", 9)) + " " + Path("o.fasta"),
         "(first line: \"\\x7fELF\\x02\\x01\\x00\\xff\")"},
        {WriteGz("bin.gz", std::string("\x1f\x8b\x08", 3)) + " " + Path("o.fasta"), "(first line: \"\\x1f\\x8b\\x08\")"},
        {WriteGz("cut.fasta.gz", std::string(">P1\n") + std::string(4000, 'A'), 30) + " " + Path("o.fasta"),
         "cut.fasta.gz is damaged or cut short"},
        // The DAT reader's own message, without its trace.
        {WriteInput("nosq.dat", "ID   NOSQ_T x\nAC   N1;\n//\n") + " " + Path("o.fasta"),
         Path("nosq.dat") + ": entry NOSQ_T at line 1 has no SQ line: its closing '//' at line 3 comes before any "
                            "sequence\n"},
        {WriteInput("embl.dat", "ID   L1; SV 1; linear; genomic DNA; STD; VRL; 10 BP.\nAC   L1;\nSQ   Sequence 10 BP;\n"
                                "     aagcttaaac        10\n//\n") +
             " " + Path("o.fasta"),
         "embl.dat is an EMBL nucleotide file, not a protein database"},
    };
    for (const Case &c : cases) {
        const CRun r = Run(c.strArgs);
        // Status 1 and not 2: these arguments are well formed, and the fault appears only once the
        // files are used.
        EXPECT_EQ(r.nStatus, 1) << c.strArgs;
        EXPECT_NE(r.strErr.find(c.strErrPart), std::string::npos) << c.strArgs << "\n" << r.strErr;
        // This mark precedes a level in the libraries' failure traces, so finding it would mean
        // that a trace reached the user.
        EXPECT_EQ(r.strErr.find("\t  at "), std::string::npos) << "no raw trace: " << r.strErr;
        // Bytes from 0x80 up fail whether char is signed or not: as negative values they miss the
        // lower bound, otherwise the upper one.
        for (const char ch : r.strErr)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "raw byte " << int(ch) << " in: " << c.strArgs;
        // All rows write to the same o.fasta, so a file left by one would also be reported for the
        // rows after it.
        EXPECT_FALSE(std::filesystem::exists(Path("o.fasta"))) << "no partial output left: " << c.strArgs;
    }
}

TEST_F(SeqConvertTest, EmptyInputGivesEmptyOutput)
{
    // No --from here, so the empty file takes the path on which _Convert returns 0 right after
    // opening the saver.
    const CRun r = Run(strFixtures + "empty.fasta " + Path("e.fasta"));
    EXPECT_EQ(r.nStatus, 0) << r.strErr;
    // Checked apart from the content, so that a missing file cannot pass for an empty one.
    EXPECT_TRUE(std::filesystem::exists(Path("e.fasta")));
    EXPECT_EQ(ReadFile(Path("e.fasta")), "");
}
