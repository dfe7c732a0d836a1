// PeptideWindow as a user runs it, on a hand-made index whose masses, runs of
// equal masses (ids 2-5, across the dat-file boundary) and protein lists are
// known: the window's ends, every reader kind, the list limit and failures.
#include <peptideindex/testsupport/HandIndex.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace suitetest;

namespace {

// Identifier, mass, sequence with its flanking residues, accessions: as the
// hand-made index holds them.
struct CPepRow {
    // Must equal the row's position in kRows, because Rows finds a row by indexing with the
    // identifier.
    uint32_t tID;
    // The mass is kept as the text the program prints, with five decimals, so the expectation does
    // not depend on formatting a double here.
    const char *szMass, *szSQ, *szPro;
};
// Ordered by ascending mass, as identifiers are in the index. The masses are chosen, not computed
// from the residues: MK appears both at 700 and at 1000.99999.
const CPepRow kRows[] = {
    {0, "500.00000", "-.GVFR.R", "P1"},
    {1, "600.12345", "K.WVTFI.S", "P0 P2"},
    {2, "700.00000", "-.DAHK.S", "P1 P3"},
    {3, "700.00000", "R.PEPTIDE.K", "P4 P9 P17"},
    {4, "700.00000", "-.MK.W", "P2"},
    {5, "700.00000", "K.SEVAHRF.K", "P1"},
    {6, "850.50000", "-.SAMPLER.P", "P4"},
    {7, "1000.00000", "K.SEVAHR.-", "P3"},
    {8, "1000.99999", "-.MK.W", "P0 P2"},
    {9, "1001.00000", "K.WVTFISLK.-", "P2"},
    {10, "1200.00001", "R.RDAHK.S", "P1"},
};

// Builds the expected lines for identifiers [tFirst, tEnd) with the same column widths as the
// program's listing, so a change of the layout there has to be repeated here. Equal arguments give
// an empty string.
std::string Rows(uint32_t tFirst, uint32_t tEnd)
{
    std::string str;
    for (uint32_t t = tFirst; t < tEnd; ++t) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%10u  %11s  %-40s %s\n", kRows[t].tID, kRows[t].szMass, kRows[t].szSQ,
                      kRows[t].szPro);
        str += buf;
    }
    return str;
}

// Shares one index among the tests, which is sound because they only read it. A test that needs a
// different index writes its own into another scratch directory.
class PeptideWindowCmd : public ::testing::Test {
protected:
    // One index, with its mass-to-peptide pairs, for the whole suite.
    static std::unique_ptr<CScratchDir> s_pDir;
    static void SetUpTestSuite()
    {
        s_pDir = std::make_unique<CScratchDir>(CScratchDir::ECwd::Enter); // the writer lists into it
        // The index has to exist before the mass-to-peptide writer below opens it by directory and
        // name.
        handindex::Write(s_pDir->Dir());
        std::unique_ptr<PeptideIndex::CMass2PepIndexWriter> pWriter(
            PeptideIndex::CMass2PepFactory().GetWriter(PeptideIndex::Mass2pep_Writer_Map));
        // Keeps what the writer prints to stdout out of the test log until the function ends.
        COutputCapture quiet(COutputCapture::EStream::Out);
        pWriter->Open(s_pDir->Dir(), handindex::MetaName());
        pWriter->WriteIndex();
        pWriter->Close();
    }
    // Releases the directory when the suite ends instead of leaving it to the destruction of
    // static objects.
    static void TearDownTestSuite() { s_pDir.reset(); }
    static std::string Meta() { return s_pDir->Path(handindex::MetaName()); }
};

std::unique_ptr<CScratchDir> PeptideWindowCmd::s_pDir;

} // namespace

// Runs nine windows in four modes, 36 program runs in all, and expects identical output from each
// mode. The windows sit on or 0.00001 Da beside stored masses, so an end treated as exclusive or
// rounded would change the rows.
TEST_F(PeptideWindowCmd, WindowEndsOnEveryReaderKind)
{
    struct Case {
        const char *szMin, *szMax;
        uint32_t tFirst, tEnd; // identifiers shown: [tFirst, tEnd)
        // Written out because the ends are rounded to four decimals: 600.12345 and 600.12346 both
        // print as 600.1235, though the first window includes peptide 1 and the second does not.
        const char *szSummary;
    } const cases[] = {
        // Starts on a run of equal masses that the reader's bisection lands inside.
        {"700", "850.5", 2, 7, "5 peptide(s) in [700.0000, 850.5000] Da\n"},
        {"700", "700", 2, 6, "4 peptide(s) in [700.0000, 700.0000] Da\n"},
        {"600.12345", "699.99999", 1, 2, "1 peptide(s) in [600.1235, 700.0000] Da\n"},
        {"600.12346", "699.99999", 2, 2, "0 peptide(s) in [600.1235, 700.0000] Da\n"},
        {"1000", "1000.99999", 7, 9, "2 peptide(s) in [1000.0000, 1001.0000] Da\n"},
        {"1000.00001", "1000.99998", 8, 8, "0 peptide(s) in [1000.0000, 1001.0000] Da\n"},
        {"0", "499.99999", 0, 0, "0 peptide(s) in [0.0000, 500.0000] Da\n"},
        {"1200.00001", "42949", 10, 11, "1 peptide(s) in [1200.0000, 42949.0000] Da\n"},
        {"0", "42949", 0, 11, "11 peptide(s) in [0.0000, 42949.0000] Da\n"},
    };
    for (const std::vector<std::string> &vMode :
         {std::vector<std::string>{}, {"--mmap"}, {"--mass2pep"}, {"--mass2pep", "--mmap"}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE((vMode.empty() ? std::string("file readers") : vMode.back()) + " [" + c.szMin + ", " +
                         c.szMax + "]");
            std::vector<std::string> vArgs = vMode;
            vArgs.insert(vArgs.end(), {Meta(), c.szMin, c.szMax});
            const CRun run = RunProgram("PeptideWindow", vArgs);
            EXPECT_EQ(run.nStatus, 0) << run.strErr;
            EXPECT_EQ(run.strErr, "");
            // Compares the whole output, so extra, missing, repeated or reordered rows fail as
            // well as wrong ones.
            EXPECT_EQ(run.strOut, Rows(c.tFirst, c.tEnd) + c.szSummary);
        }
    }
}

TEST_F(PeptideWindowCmd, LimitCutsTheListButNotTheCount)
{
    // Identifiers 2 to 7 lie in the window, the last exactly on its upper end. Two are listed and
    // all six counted.
    const CRun run = RunProgram("PeptideWindow", {"--limit", "2", Meta(), "700", "1000"});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, Rows(2, 4) + "6 peptide(s) in [700.0000, 1000.0000] Da (list cut)\n");
}

TEST_F(PeptideWindowCmd, UsageErrorsAndUnreadableIndexes)
{
    struct Case {
        std::vector<std::string> vArgs;
        std::string strError;
    } const cases[] = {
        {{}, "expected META_FILE MIN_DA MAX_DA, got 0 argument(s)"},
        {{Meta(), "700"}, "expected META_FILE MIN_DA MAX_DA, got 2 argument(s)"},
        {{Meta(), "700", "800", "900"}, "expected META_FILE MIN_DA MAX_DA, got 4 argument(s)"},
        {{Meta(), "800", "700"}, "MAX_DA (700) is below MIN_DA (800)"},
        {{Meta(), "7x", "800"}, "MIN_DA must be a number of daltons from 0 to 42949, not '7x'"},
        {{Meta(), "-1", "800"}, "MIN_DA must be a number of daltons from 0 to 42949, not '-1'"},
        {{Meta(), "700", "42950"}, "MAX_DA must be a number of daltons from 0 to 42949, not '42950'"},
    };
    // These are refused during argument checking, before the index is opened, so the complete
    // stderr text can be compared and stdout must be empty.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strError);
        const CRun run = RunProgram("PeptideWindow", c.vArgs);
        EXPECT_EQ(run.nStatus, 2);
        EXPECT_EQ(run.strErr, "PeptideWindow: " + c.strError + "\nTry 'PeptideWindow --help'.\n");
        EXPECT_EQ(run.strOut, "");
    }

    // The arguments are well formed this time, so the failure arises while reading and the status
    // is 1 instead of 2.
    const std::string strAbsent = s_pDir->Path("absent.Trypsin.mono.meta");
    CRun run = RunProgram("PeptideWindow", {strAbsent, "700", "800"});
    EXPECT_EQ(run.nStatus, 1);
    // Searches for the advice line instead of comparing everything, because the line before it
    // carries the library's own failure text.
    EXPECT_NE(run.strErr.find("PeptideWindow: cannot read the window from " + strAbsent + ": "), std::string::npos)
        << run.strErr;
    EXPECT_EQ(run.strOut, "");
    // The same missing file through --info must produce the wording about settings, not the one
    // about the window.
    run = RunProgram("PeptideWindow", {"--info", strAbsent});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strErr.find("PeptideWindow: cannot read the settings of " + strAbsent + ": "), std::string::npos)
        << run.strErr;

    // An index without mass-to-peptide pairs, asked through them.
    CScratchDir bare;
    // Only the index is written, without the writer step of the suite's set-up, so the request for
    // mass-to-peptide pairs fails on an otherwise usable index.
    handindex::Write(bare.Dir());
    run = RunProgram("PeptideWindow", {"--mass2pep", bare.Path(handindex::MetaName()), "700", "800"});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strErr.find("PeptideWindow: the index has no mass-to-peptide index; build it with IndexBuild "
                              "--mass2pep.\n"),
              std::string::npos)
        << run.strErr;
    EXPECT_EQ(run.strOut, "");
}

TEST_F(PeptideWindowCmd, ModifiedFormsOfAWindow)
{
    // SAMPLER (850.5 Da) starts protein P4: a serine and a protein N-terminus.
    CRun run = RunProgram("PeptideWindow", {"--var-mod", "100@S,Acetyl@[", "--mmap", Meta(), "950.4", "950.6"});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    // 850.5 + 100 = 950.5 lies in the window, whereas acetyl alone gives about 892.51 and both
    // together about 992.51. One form remains, and its sequence is printed without flanking
    // residues.
    EXPECT_EQ(run.strOut, "         6    950.50000  S[+100.0000]AMPLER                       P4\n"
                          "1 modified form(s) of 1 peptide(s) in [950.4000, 950.6000] Da (variable 100@S, "
                          "Acetyl@[; at most 3 variable per peptide)\n");
    run = RunProgram("PeptideWindow", {"--var-mod", "Acetyl", "--max-mods", "1", Meta(), "892", "893"});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    // Named without a site, the modification falls on its default one, the terminus. 850.5 +
    // 42.010565 = 892.510565 prints as 892.51057, and the delta in the sequence is shown with four
    // decimals.
    EXPECT_NE(run.strOut.find("   892.51057  [+42.0106]-SAMPLER"), std::string::npos) << run.strOut;
    // An index that does not record its mass window (this one) is taken to cover every window.
    run = RunProgram("PeptideWindow", {"--var-mod", "300@^", Meta(), "600", "600.2"});
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    // A variable modification may also be absent, so the unmodified peptide 1 is listed and
    // counted as a form at its own mass of 600.12345.
    EXPECT_EQ(run.strOut, "         1    600.12345  WVTFI                                    P0 P2\n"
                          "1 modified form(s) of 1 peptide(s) in [600.0000, 600.2000] Da (variable 300@^; at most 3 "
                          "variable per peptide)\n");

    struct Case {
        std::vector<std::string> vArgs;
        std::string strError;
    } cases[] = {
        {{"--var-mod", "15.99@M9", Meta(), "1", "2"}, "--var-mod: bad modification '15.99@M9': '9' is neither"},
        {{"--fixed-mod", "Phospho", Meta(), "1", "2"}, "--fixed-mod: bad modification 'Phospho': a fixed residue"},
        {{"--var-mod"}, "--var-mod needs a modification"},
        {{"--var-mod", ", ", Meta(), "1", "2"}, "--var-mod needs a modification"},
        {{"--max-mods", "x", "--var-mod", "Oxidation", Meta(), "1", "2"}, "--max-mods must be a whole number"},
        {{"--mass2pep", "--var-mod", "Oxidation", Meta(), "1", "2"}, "--mass2pep does not combine with --var-mod"},
    };
    // Only the start of each message is fixed here: rfind with position 0 matches at the beginning
    // or not at all. The help hint is then looked for separately, since the text between may be
    // longer.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strError);
        run = RunProgram("PeptideWindow", c.vArgs);
        EXPECT_EQ(run.nStatus, 2);
        EXPECT_EQ(run.strErr.rfind("PeptideWindow: " + c.strError, 0), 0u) << run.strErr;
        EXPECT_NE(run.strErr.find("Try 'PeptideWindow --help'.\n"), std::string::npos);
        EXPECT_EQ(run.strOut, "");
    }
}
