// PepMass as a user runs it: the table it weighs with, its columns, and what
// it does with letters it cannot weigh.
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace suitetest;

namespace {

// Runs the PepMass program and compares its exit status, standard output and standard error with
// what a user should see. Where the masses are known exactly, the expected text is built from this
// header and Row() and compared character by character. Where they are known only to some
// decimals, ParseRows() turns the output back into numbers that are compared within a tolerance.
// The spacing here has to match the program's own column widths.
const std::string HEADER = "sequence                                mono (Da)   mono (int)     average (Da)   avrg (int)\n";

// Uses the same format string as the program, so a changed column width there must be repeated
// here. With a sequence of up to 32 letters and numbers that fit their columns a line has 93
// characters, well within the buffer.
std::string Row(const char *szSeq, double lfMono, unsigned long long tMono, double lfAvrg, unsigned long long tAvrg)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "%-32s %16.6f %12llu %16.6f %12llu\n", szSeq, lfMono, tMono, lfAvrg, tAvrg);
    return buf;
}

// One output line, with the masses starting at zero so that a field missing from the line does not
// hold a random value.
struct CRow {
    std::string strSeq;
    double lfMono = 0, lfAvrg = 0;
    unsigned long long tMono = 0, tAvrg = 0;
};

// Drops the first line without looking at it, so callers that care about the header check it
// themselves. Fields are split at blanks, which works because the columns are padded with them.
// Empty output gives an empty vector.
std::vector<CRow> ParseRows(const std::string &strOut)
{
    std::istringstream in(strOut);
    std::string strLine;
    std::getline(in, strLine); // header
    std::vector<CRow> v;
    while (std::getline(in, strLine)) {
        CRow row;
        std::istringstream(strLine) >> row.strSeq >> row.lfMono >> row.tMono >> row.lfAvrg >> row.tAvrg;
        v.push_back(row);
    }
    return v;
}

} // namespace

TEST(PepMassCmd, TableFromAFileWeighsEveryColumnAndReadsLowercase)
{
    // Masses exact in binary, so every printed digit is known.
    CScratchDir dir;
    // 57.5, 57.75, 128.25 and 128.125 are sums of powers of two, so adding them loses nothing.
    const std::string strAA =
        dir.Write("aa.ini", "[aa]\ntotal=2\nname1=G\nname2=K\nG=Gly Glycine 57.5 57.75 0\nK=Lys Lysine 128.25 128.125 0\n");
    const CRun run = RunProgram("PepMass", {"--aa", strAA, "GK", "gkk", "K"});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strErr, "");
    // The lowercase gkk has to come back as GKK. Its two masses agree by arithmetic, 57.5 + 2 *
    // 128.25 and 57.75 + 2 * 128.125 both being 314, so the GK and K rows are the ones that would
    // reveal swapped columns.
    EXPECT_EQ(run.strOut, HEADER + Row("GK", 185.75, 18575000, 185.875, 18587500) +
                              Row("GKK", 314.0, 31400000, 314.0, 31400000) +
                              Row("K", 128.25, 12825000, 128.125, 12812500));
}

TEST(PepMassCmd, BuiltInTableGivesTheKnownResidueMasses)
{
    struct Case {
        const char *szSeq;
        double lfMono, lfAvrg; // residue sums of published residue masses
    } const cases[] = {{"PEPTIDE", 781.34938, 781.8175}, {"SAMPLER", 784.39015, 784.9287}, {"G", 57.02146, 57.0519}};
    std::vector<std::string> vArgs;
    for (const Case &c : cases)
        vArgs.push_back(c.szSeq);
    const CRun run = RunProgram("PepMass", vArgs);
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut.substr(0, HEADER.size()), HEADER);
    const std::vector<CRow> vRows = ParseRows(run.strOut);
    // Fatal, because the loop below uses the same index for rows and cases.
    ASSERT_EQ(vRows.size(), std::size(cases)) << run.strOut;
    for (size_t i = 0; i < vRows.size(); ++i) {
        const Case &c = cases[i];
        const CRow &row = vRows[i];
        SCOPED_TRACE(c.szSeq);
        EXPECT_EQ(row.strSeq, c.szSeq);
        // The average masses get a wider tolerance than the monoisotopic ones, as published
        // averages vary more in their last digits.
        EXPECT_NEAR(row.lfMono, c.lfMono, 1e-4);
        EXPECT_NEAR(row.lfAvrg, c.lfAvrg, 1e-2);
        // Integers are residue integers (each truncated) summed: at most one unit per residue below.
        const double lfLen = static_cast<double>(std::string(c.szSeq).size());
        // For PEPTIDE, 781.34938 gives 78,134,938 units. Seven truncated residues lose less than
        // seven units, and one more is allowed for the rounding of the printed value, so
        // 78,134,930 to 78,134,939 is accepted.
        EXPECT_LE(static_cast<double>(row.tMono), row.lfMono * 100000 + 1);
        EXPECT_GE(static_cast<double>(row.tMono), row.lfMono * 100000 - lfLen - 1);
        EXPECT_LE(static_cast<double>(row.tAvrg), row.lfAvrg * 100000 + 1);
        EXPECT_GE(static_cast<double>(row.tAvrg), row.lfAvrg * 100000 - lfLen - 1);
    }
}

TEST(PepMassCmd, LettersItCannotWeighFailThatSequenceOnly)
{
    // The valid G stands between sequences that fail, which shows that an error neither stops the
    // run nor affects the next sequence.
    const CRun run = RunProgram("PepMass", {"PEP1", "G", "AU", "*"});
    EXPECT_EQ(run.nStatus, 1);
    const std::vector<CRow> vRows = ParseRows(run.strOut);
    ASSERT_EQ(vRows.size(), 1u) << run.strOut;
    EXPECT_EQ(vRows[0].strSeq, "G");
    // The messages follow the order of the arguments, and the position is that of the first
    // character that cannot be weighed.
    EXPECT_EQ(run.strErr, "PepMass: PEP1: '1' at position 4 is not a residue of the table\n"
                          "PepMass: AU: 'U' at position 2 is not a residue of the table\n"
                          "PepMass: *: '*' at position 1 is not a residue of the table\n");
}

TEST(PepMassCmd, UsageAndTableErrors)
{
    CScratchDir dir;
    const std::string strNoEntry = dir.Write("none.ini", "[other]\nx=1\n");
    const std::string strNegative = dir.Write("neg.ini", "[aa]\ntotal=1\nname1=G\nG=Gly Gly -57 57 0\n");
    // Only the average mass is out of range here, while the negative table has a bad monoisotopic
    // one. Between them they show that both columns are checked.
    const std::string strHuge = dir.Write("huge.ini", "[aa]\ntotal=1\nname1=K\nK=Lys Lys 128.09 12817410 0\n");
    // A wrong command line gets the usage text of --help, after the fault when one is named.
    const CRun help = RunProgram("PepMass", {"--help"});
    EXPECT_EQ(help.nStatus, 0);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the text begins with the usage line.
    EXPECT_EQ(help.strOut.rfind("Usage: PepMass [--aa FILE] SEQUENCE...", 0), 0u);
    // The expected errors reuse the text the program printed itself, so rewording the help does
    // not require a change here.
    const std::string strUsage = help.strOut;
    struct Case {
        std::vector<std::string> vArgs;
        int nStatus;
        std::string strErr;
    } const cases[] = {
        {{}, 2, strUsage},
        {{"--bogus", "G"}, 2, "PepMass: unknown option --bogus\n" + strUsage},
        {{"G", "--aa"}, 2, "PepMass: --aa needs a FILE\n" + strUsage},
        {{"--aa", "/nonexistent/aa.ini", "G"}, 1,
         "PepMass: cannot read the amino-acid table /nonexistent/aa.ini\n\t  at COptionTool::_GetPrivateProfileString() "
         "cannot find the file.\n"},
        {{"--aa", strNoEntry, "G"}, 2,
         "PepMass: no residue entry could be read from " + strNoEntry +
             " (not an aa.ini with an [aa] section and nameN keys?)\n"},
        // An empty sequence printed a row of zeros, as if weighed.
        {{""}, 2, "PepMass: an empty sequence cannot be weighed; give residue letters, e.g. PepMass PEPTIDE\n"},
        {{"G", ""}, 2, "PepMass: an empty sequence cannot be weighed; give residue letters, e.g. PepMass PEPTIDE\n"},
        // Masses no residue has wrapped the integer columns.
        {{"--aa", strNegative, "G"}, 2,
         "PepMass: " + strNegative + ": line 4 (G=Gly Gly -57 57 0): monoisotopic mass -57 is no residue mass (0 to "
         "5000 Da); correct that line\n"},
        {{"--aa", strHuge, "K"}, 2,
         "PepMass: " + strHuge + ": line 4 (K=Lys Lys 128.09 12817410 0): average mass 12817410 is no residue mass "
         "(0 to 5000 Da); correct that line\n"},
    };
    for (const Case &c : cases) {
        std::string strArgs;
        for (const std::string &s : c.vArgs)
            strArgs += " " + s;
        SCOPED_TRACE(strArgs);
        const CRun run = RunProgram("PepMass", c.vArgs);
        EXPECT_EQ(run.nStatus, c.nStatus);
        EXPECT_EQ(run.strErr, c.strErr);
        // Several cases include a sequence that could be weighed, as in {"G", ""}. Standard output
        // must still be empty, since errors of this kind are found before the header is printed.
        EXPECT_EQ(run.strOut, "");
    }
}

// Lines the table reader passed over are named; the sequences are still weighed.
TEST(PepMassCmd, UnreadTableLinesAreNamedAndTheRestWeighs)
{
    CScratchDir dir;
    const std::string strAA = dir.Write("aa.ini", "[aa]\ntotal=2\nname1=G\nname2=C\nG=Gly Glycine 57.5 57.75 0\n"
                                                  "C = Cys CAM 160.03065 160.1598 0\n");
    // Only G is asked for, and its entry was read, so the unread lines are warnings and the exit
    // status stays 0.
    const CRun run = RunProgram("PepMass", {"--aa", strAA, "G"});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strErr, "PepMass: " + strAA + ": line 4 (name2=C) is not read: no line C=... follows the [aa] header\n"
                          "PepMass: " + strAA + ": line 6 (C = Cys CAM 160.03065 160.1598 0) is not read: a key is "
                          "read only when \"=\" follows it directly, without blanks: write C=Cys CAM 160.03065 "
                          "160.1598 0\n");
    EXPECT_EQ(run.strOut, HEADER + Row("G", 57.5, 5750000, 57.75, 5775000));
}
