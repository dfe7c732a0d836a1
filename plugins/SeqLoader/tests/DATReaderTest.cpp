/*
 * Checks how CDATReader turns DAT text into records, using fixture files and short texts written
 * to a scratch folder. The first tests cover well-formed entries and the shaping of accession and
 * description. The later ones cover look-ups, cut-off files, line ends, over-long lines and the
 * exact messages for malformed entries. Failures are caught with CatchPluginFailure, and
 * PluginFailureMessage reduces their text to the part before the call trace.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <peptideindex/plugins/SeqLoader/DATReader.h>
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/plugins/common/PluginException.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

using namespace suitetest;
using proteomics_sdk::CDATReader;
using proteomics_sdk::CProtein;

namespace {

// gtest builds a new fixture object for each test, so no test shares its m_dir with another.
class DATReaderTest : public ::testing::Test {
protected:
    CScratchDir m_dir;
};

} // namespace

TEST_F(DATReaderTest, WorkedExample)
{
    CDATReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/hba.dat")));
    EXPECT_EQ(reader.GetDBType(), ProDB_Dat);
    const CProtein pro = reader.ReadNextProtein();
    // The ID text is kept whole, and its stated 142 is not held against the 20 letters of the
    // sequence.
    EXPECT_EQ(pro.m_strID, "HBA_HUMAN Reviewed; 142 AA.");
    EXPECT_EQ(pro.m_strAC, "P69905|HBA_HUMAN");
    // The description joins the DE and OS texts without their closing full stops, while m_strOS
    // below keeps its own.
    EXPECT_EQ(pro.m_strDE, "Hemoglobin subunit alpha - Homo sapiens (Human)");
    EXPECT_EQ(pro.m_strOS, "Homo sapiens (Human).");
    EXPECT_EQ(pro.m_strSQ, "MVLSPADKTNVKAAWGKVGA");
    EXPECT_FALSE(reader.IsEnd());
}

// IsEnd() turns true only when a read runs into the end of the file. After the second entry's
// closing line it is still false, so the loop makes a third call, and callers have to drop that
// empty record.
TEST_F(DATReaderTest, SequentialLoopEndsWithOneEmptyRecord)
{
    CDATReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/two.dat")));
    std::vector<CProtein> vPro;
    while (!reader.IsEnd())
        vPro.push_back(reader.ReadNextProtein());
    ASSERT_EQ(vPro.size(), 3u);
    // Several AC lines: the first accession wins; no bracket: the full stop goes.
    EXPECT_EQ(vPro[0].m_strAC, "Q1|PROX_TEST");
    EXPECT_EQ(vPro[0].m_strDE, "Protein X - Testus organismus");
    EXPECT_EQ(vPro[0].m_strSQ, "MKVLAAGG");
    // No OS line: the description ends in " - ".
    EXPECT_EQ(vPro[1].m_strAC, "Q9|NOOS_TEST");
    EXPECT_EQ(vPro[1].m_strDE, "Lonely protein - ");
    EXPECT_EQ(vPro[1].m_strOS, "");
    EXPECT_EQ(vPro[1].m_strSQ, "MKV");
    EXPECT_TRUE(vPro[2].m_strAC.empty() && vPro[2].m_strID.empty() && vPro[2].m_strSQ.empty());
}

TEST_F(DATReaderTest, DescriptionShaping)
{
    // Only the DE lines vary; "OS   Org." always supplies " - Org". A bracket opening the whole
    // description stays, while one opening the second line is cut off. Lines ending in ';' are
    // joined by '|', and a closing '.' or ';' is removed, so "X" without either stays whole.
    struct Case {
        std::string strDELines, strDE;
    } cases[] = {
        {"DE   (Leading) bracket.\n", "(Leading) bracket. - Org"},
        {"DE   First line\nDE   (Second).\n", "First line - Org"},
        {"DE   RecName: Full=Foo;\nDE   AltName: Full=Bar;\n", "RecName: Full=Foo;|AltName: Full=Bar - Org"},
        {"DE   X\n", "X - Org"},
        {"", " - Org"},
    };
    for (const Case &c : cases) {
        const std::string strPath = m_dir.Write(
            "de.dat", "ID   N_T x\nAC   A1;\n" + c.strDELines + "OS   Org.\nSQ   SEQUENCE\n     MK\n//\n");
        CDATReader reader;
        ASSERT_TRUE(reader.Open(strPath));
        EXPECT_EQ(reader.ReadNextProtein().m_strDE, c.strDE) << c.strDELines;
    }
}

// The accession goes into a FASTA header, which a blank would cut: the first
// word of the AC lines and of the ID line, however they are separated.
TEST_F(DATReaderTest, AccessionAndNameHoldNoBlank)
{
    // The accession ends at a semicolon, a blank or the line end, and extra blanks before it are
    // skipped. Without an AC line the part before '|' is empty, but the bar stays.
    struct Case {
        std::string strLines, strAC;
    } cases[] = {
        {"ID   N_T x\nAC   P1; P2;\n", "P1|N_T"},
        {"ID   N_T x\nAC   P1 P2\n", "P1|N_T"},
        {"ID   N_T x\nAC   P1\nAC   P2;\n", "P1|N_T"},
        {"ID   N_T x\nAC    P1;\n", "P1|N_T"},
        {"ID    N_T x\nAC   P1;\n", "P1|N_T"},
        {"ID   N_T x\n", "|N_T"},
    };
    for (const Case &c : cases) {
        CDATReader reader;
        ASSERT_TRUE(reader.Open(m_dir.Write("ac.dat", c.strLines + "SQ   SEQUENCE\n     MK\n//\n")));
        EXPECT_EQ(reader.ReadNextProtein().m_strAC, c.strAC) << c.strLines;
    }
}

TEST_F(DATReaderTest, ByPositionAndUnsupportedLookUps)
{
    CDATReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/two.dat")));
    // Positions count from 0. Asking for 1 and then 0 shows that a look-up does not depend on
    // where the last one stopped, and the sequential read after it goes on with the entry behind
    // the one found.
    EXPECT_EQ(reader.ReadProteinByID(1).m_strAC, "Q9|NOOS_TEST");
    EXPECT_EQ(reader.ReadProteinByID(0).m_strAC, "Q1|PROX_TEST");
    EXPECT_EQ(reader.ReadNextProtein().m_strAC, "Q9|NOOS_TEST");
    // With two entries, position 2 is past the end and gives an empty record, where the FASTA
    // reader would throw.
    const CProtein past = reader.ReadProteinByID(2);
    EXPECT_TRUE(past.m_strAC.empty() && past.m_strSQ.empty());
    EXPECT_TRUE(reader.IsEnd());
    // Q1 is in the file, but this reader answers every accession look-up with an empty record and
    // every count with 0.
    EXPECT_TRUE(reader.ReadProteinByProAC("Q1").m_strAC.empty());
    EXPECT_EQ(reader.TotalProNumInFile(), 0u);
    // The residues add up to 781.34938, and water brings that to 799.35994.
    EXPECT_NEAR(reader.massCalculate("PEPTIDE", 1), 799.35994, 1e-6);
}

TEST_F(DATReaderTest, EntryCutOffBeforeSequenceStopsAtEndOfFile)
{
    CDATReader reader;
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/truncated.dat")));
    const CProtein pro = reader.ReadNextProtein();
    EXPECT_EQ(pro.m_strAC, "Q7|CUT_TEST");
    // The empty sequence together with IsEnd() is how a caller recognises a cut-off entry; its
    // accession is still condensed.
    EXPECT_TRUE(pro.m_strSQ.empty());
    EXPECT_TRUE(reader.IsEnd());
    // Also when the last tagged line has no line end.
    ASSERT_TRUE(reader.Open(m_dir.Write("cut.dat", "ID   CUT2 x\nAC   Q8;")));
    EXPECT_EQ(reader.ReadNextProtein().m_strAC, "Q8|CUT2");
    EXPECT_TRUE(reader.IsEnd());
}

TEST_F(DATReaderTest, LineEndsAndOverLongLines)
{
    CDATReader reader;
    // CRLF, and a file whose closing line has no line end.
    ASSERT_TRUE(reader.Open(m_dir.Write(
        "crlf.dat", "ID   C_T x\r\nAC   C1;\r\nDE   Crlf.\r\nOS   Org.\r\nSQ   S\r\n     MK VL\r\n     AA\r\n//")));
    CProtein pro = reader.ReadNextProtein();
    EXPECT_EQ(pro.m_strAC, "C1|C_T");
    // A CR left on the line would hide the full stop from the shaping and end up in the
    // description.
    EXPECT_EQ(pro.m_strDE, "Crlf - Org");
    EXPECT_EQ(pro.m_strSQ, "MKVLAA");
    // The closing "//" has no line end, so reading it already touches the end of the file. Here no
    // extra empty record follows, unlike in a file that ends with a line end.
    EXPECT_TRUE(reader.IsEnd());

    // With its five leading columns each long line has 50005 characters, so the first read takes
    // 40959 and leaves 9046. For the DE line these are skipped; for the sequence they must be
    // added whole, since only the start of a line has columns to strip.
    const std::string strLong(50000, 'W');
    ASSERT_TRUE(reader.Open(m_dir.Write("long.dat", "ID   L_T x\nDE   " + strLong + "\nAC   L1;\nSQ   S\n     " +
                                                         strLong + "\n     KK\n//\nID   M_T x\nAC   M1;\nSQ   S\n"
                                                                   "     M\n//\n")));
    pro = reader.ReadNextProtein();
    EXPECT_EQ(pro.m_strAC, "L1|L_T") << "the rest of the long DE line is skipped";
    EXPECT_EQ(pro.m_strSQ, strLong + "KK");
    EXPECT_EQ(reader.ReadNextProtein().m_strAC, "M1|M_T");
}

TEST_F(DATReaderTest, ShortTaggedLineFailsWithContext)
{
    CDATReader reader;
    ASSERT_TRUE(reader.Open(m_dir.Write("short.dat", "ID   S_T x\nAC   S1;\nDE\nSQ   S\n     M\n//\n")));
    const std::string strText = CatchPluginFailure([&] { reader.ReadNextProtein(); }).strWhat;
    // The accession still reads "S1;|" and not "S1|S_T", which shows that the failure comes while
    // the tagged lines are read, before the fields are condensed.
    EXPECT_NE(strText.find("\t  at CDATReader::ReadNextProtein() \n\t\t  pro.m_strID: S_T x\n"
                           "\t\t  pro.m_strAC: S1;|\n\t\t  pro.m_strDE: \n\t\t  pro.m_strOS: \n"),
              std::string::npos)
        << strText;

    EXPECT_EQ(proteomics_sdk::PluginFailureMessage(strText),
              "line 3 of entry S_T at line 1 is shorter than the 5 columns before its content");

    ASSERT_TRUE(reader.Open(m_dir.Write("shortsq.dat", "ID   S_T x\nAC   S1;\nSQ   S\nMK\n//\n")));
    // A short line inside the sequence fails in the later step, so the trace names
    // ReadNextProtein_Step2.
    EXPECT_NE(CatchPluginFailure([&] { reader.ReadNextProtein(); }).strWhat.find("at CDATReader::ReadNextProtein_Step2() \n"),
              std::string::npos);
}

TEST_F(DATReaderTest, EmptyAndForeignFiles)
{
    CDATReader reader;
    EXPECT_FALSE(reader.Open(m_dir.Path("missing.dat")));
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/empty.fasta")));
    // An empty file gives an empty record without an exception, so callers need no special case
    // for it.
    EXPECT_TRUE(reader.ReadNextProtein().m_strAC.empty());
    EXPECT_TRUE(reader.IsEnd());
    // A file without any "SQ" line ends at the end of the file rather than looping.
    ASSERT_TRUE(reader.Open(TestDataPath("plugins/not_a_db.txt")));
    EXPECT_TRUE(reader.ReadNextProtein().m_strSQ.empty());
    EXPECT_TRUE(reader.IsEnd());
}

// Entries that used to run into their neighbour, or come back differently with
// and without a last line end, fail naming the entry, its line and what is missing.
TEST_F(DATReaderTest, MalformedEntriesFailNamingTheirLine)
{
    const std::string strGood = "ID   GOOD_T x\nAC   G1;\nSQ   S\n     MKV\n//\n"; // lines 1-5
    // The three cases with a missing closing line at the end of the file fix the line count: a
    // final line end adds no line, so the file ends at 9 with or without it, while a blank line
    // after it makes 10.
    struct Case {
        const char *szName;
        std::string strText, strMessage;
    } cases[] = {
        {"no SQ line",
         strGood + "ID   NOSQ_T x\nAC   A1;\nDE   First.\n//\n" + strGood,
         "entry NOSQ_T at line 6 has no SQ line: its closing '//' at line 9 comes before any sequence"},
        {"no closing line, file ends with a line end", strGood + "ID   END_T x\nAC   E1;\nSQ   S\n     MK\n",
         "entry END_T at line 6 has no closing '//' line: the file ends at line 9 inside it (is the file cut short?)"},
        {"no closing line, file ends without a line end", strGood + "ID   END_T x\nAC   E1;\nSQ   S\n     MK",
         "entry END_T at line 6 has no closing '//' line: the file ends at line 9 inside it (is the file cut short?)"},
        {"no closing line, blank line at the end", strGood + "ID   END_T x\nAC   E1;\nSQ   S\n     MK\n\n",
         "entry END_T at line 6 has no closing '//' line: the file ends at line 10 inside it (is the file cut short?)"},
        {"no closing line before the next entry", "ID   OPEN_T x\nAC   O1;\nSQ   S\n     MK\n" + strGood,
         "entry OPEN_T at line 1 has no closing '//' line: line 5 starts the next entry"},
        {"short sequence line", strGood + "ID   S_T x\nAC   S1;\nSQ   S\nMK\n//\n",
         "line 9 of entry S_T at line 6 is shorter than the 5 columns before its content"},
        // A damaged name is shown escaped, never raw.
        {"raw bytes in the name", "ID   S\x01\xc3_T x\nAC   S1;\nDE\n",
         "line 3 of entry S\\x01\\xc3_T at line 1 is shorter than the 5 columns before its content"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        CDATReader reader;
        ASSERT_TRUE(reader.Open(m_dir.Write("bad.dat", c.strText)));
        // The loop reads the good entry first where there is one, so the message must give line
        // numbers of the file, not of the entry.
        const std::string strWhat = CatchPluginFailure([&] {
                                        while (!reader.IsEnd())
                                            reader.ReadNextProtein();
                                    }).strWhat;
        EXPECT_EQ(proteomics_sdk::PluginFailureMessage(strWhat), c.strMessage) << strWhat;
    }

    // A stray "//" before an entry, and blank lines inside a sequence, are passed over.
    CDATReader reader;
    // The blank line has fewer than five columns too, yet it does not fail the way the short "MK"
    // line does.
    ASSERT_TRUE(reader.Open(m_dir.Write("stray.dat", "//\nID   ST_T x\nAC   T1;\nSQ   S\n     MK\n\n     VL\n//\n")));
    const CProtein pro = reader.ReadNextProtein();
    EXPECT_EQ(pro.m_strAC, "T1|ST_T");
    EXPECT_EQ(pro.m_strSQ, "MKVL");
}
