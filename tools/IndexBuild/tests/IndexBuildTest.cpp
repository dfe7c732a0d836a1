// The IndexBuild command as a user runs it.
#include <peptideindex/testsupport/DigestedIndex.h>
#include <peptideindex/testsupport/IndexFiles.h>
#include <peptideindex/testsupport/RandomProteins.h>
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace suitetest;

namespace {

// The tests of this suite share one folder, and with it each other's databases and indexes. An
// index is overwritten by any later build with the same stem, enzyme and mass type, so each test
// builds what it reads, and several pick an enzyme of their own. A test that changes or adds files
// other tests would notice has to undo it or use a separate CScratchDir.
class IndexBuildCmd : public ::testing::Test {
protected:
    // One folder for the suite: the builds run beside its databases.
    static std::unique_ptr<CScratchDir> s_pDir;
    static std::string Dir() { return s_pDir->Dir(); }
    static void SetUpTestSuite()
    {
        s_pDir = std::make_unique<CScratchDir>();
        // SAMPLER occurs in both proteins on purpose: it makes the number of generated peptides
        // differ from the number of distinct ones.
        s_pDir->Write("mini.fasta", ">A\nPEPTIDEKSAMPLER\n>B\nSAMPLERLVNELTEFAK\n");
        s_pDir->Write("bad name.fasta", ">A\nPEPTIDEK\n");
    }
    // Destroys the folder object when the suite ends instead of leaving it to the destruction of
    // statics at program exit.
    static void TearDownTestSuite() { s_pDir.reset(); }

    // Both streams in strOut, in the order written.
    static CRun RunBuild(const std::vector<std::string> &vArgs)
    {
        CRunOptions opt;
        opt.strCwd = Dir();
        opt.bMergeErr = true;
        return RunProgram("IndexBuild", vArgs, opt);
    }
    // The qualification is required: a plain Exists would find this member first and call itself
    // without end.
    static bool Exists(const std::string &strName) { return suitetest::Exists(Dir() + strName); }
};

std::unique_ptr<CScratchDir> IndexBuildCmd::s_pDir;

// The length is compared first because the subtraction is unsigned: for a str shorter than strEnd
// it would wrap to a huge position, and compare would throw.
bool EndsWith(const std::string &str, const std::string &strEnd)
{
    return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

} // namespace

TEST_F(IndexBuildCmd, BuildsBesideTheDatabaseAndSummarises)
{
    CRun run = RunBuild({"--quiet", "mini.fasta"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    // With the default enzyme each protein gives its two pieces and the two joined: PEPTIDEK,
    // SAMPLER and PEPTIDEKSAMPLER, then SAMPLER, LVNELTEFAK and SAMPLERLVNELTEFAK. That is 6
    // generated; SAMPLER counts twice, so 5 are distinct.
    EXPECT_NE(run.strOut.find("peptides      6 generated, 5 distinct"), std::string::npos) << run.strOut;
    EXPECT_TRUE(Exists("mini.Trypsin.mono.meta"));
    EXPECT_TRUE(Exists("mini.Trypsin.mono.0.pep.ex.dat"));

    // The peptide-only builder writes .pep.dat where the build above wrote .pep.ex.dat.
    run = RunBuild({"--quiet", "--peptide-only", "--enzyme", "LysC", "mini.fasta"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_TRUE(Exists("mini.LysC.mono.0.pep.dat"));

    run = RunBuild({"--quiet", "--cleave-way", "non", "--min-len", "4", "--max-len", "6", "mini.fasta"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    // The note that the flow was chosen for the user must appear even with --quiet.
    EXPECT_NE(run.strOut.find("using --flow tag"), std::string::npos);

    // Average masses show in the file name as "avrg", and a custom enzyme contributes the name
    // given with --enzyme-name.
    run = RunBuild(
        {"--quiet", "--average", "--cleave", "R", "--no-cleave", "P", "--enzyme-name", "ArgC_custom", "mini.fasta"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_TRUE(Exists("mini.ArgC_custom.avrg.meta"));
}

// Compares the complete output of each refused command line, so an additional line or a second
// error fails the test too. Refusals all exit with 2, including those for a bad mass in the table,
// which leave out the hint to --help.
TEST_F(IndexBuildCmd, UsageErrorsWriteNothing)
{
    // Each refusal says what is wrong in one line, then points to --help; the
    // table's masses are a fault of the file, not of the command line.
    const std::string kTry = "\nTry 'IndexBuild --help'.\n";
    const std::string kNameForm = " may only contain letters, digits, '_', '-' and '.'";
    const struct Case {
        std::vector<std::string> vArgs;
        std::string strOut;
    } cases[] = {
        {{}, "no DATABASE given" + kTry},
        {{"missing.fasta"}, "cannot find the database file missing.fasta" + kTry},
        {{"--bogus", "mini.fasta"}, "unknown option --bogus" + kTry},
        {{"--enzyme", "Pepsin", "mini.fasta"}, "unknown enzyme Pepsin (see --help)" + kTry},
        {{"--cleave", "K", "--enzyme-name", "../evil", "mini.fasta"}, "enzyme name '../evil'" + kNameForm + kTry},
        {{"--cleave", "K", "--enzyme-name", "..", "mini.fasta"}, "enzyme name '..' needs a letter or digit" + kTry},
        {{"--cleave", "K", "mini.fasta"}, "a custom enzyme needs --cleave RESIDUES and --enzyme-name NAME" + kTry},
        {{"--cleave-way", "non", "--flow", "sequence", "mini.fasta"},
         "non-specific digestion is only built by the tag flow (--flow tag)" + kTry},
        {{"--min-mass", "300", "mini.fasta"}, "--min-mass must be a number of daltons from 400 to 10000, not '300'" + kTry},
        {{"--min-mass", "5000", "--max-mass", "4000", "mini.fasta"}, "the minimum of a window exceeds its maximum" + kTry},
        {{"--max-len", "101", "mini.fasta"}, "--max-len must be a whole number from 4 to 100, not '101'" + kTry},
        {{"--memory", "0", "mini.fasta"}, "--memory must be a whole number of MiB from 1 to 4095, not '0'" + kTry},
        {{"--memory", "5000", "mini.fasta"}, "--memory must be a whole number of MiB from 1 to 4095, not '5000'" + kTry},
        {{"--peptide-only", "--average", "mini.fasta"},
         "--peptide-only builds specific, monoisotopic peptides with up to 3 missed cleavages; drop --average, "
         "--cleave-way, --missed and --flow" + kTry},
        {{"--aa", "/nonexistent/aa.ini", "mini.fasta"}, "cannot find the amino-acid table /nonexistent/aa.ini" + kTry},
        {{"bad name.fasta"}, "database name 'bad name'" + kNameForm + "; rename the file" + kTry},
        {{"--missed"}, "option --missed needs a value" + kTry},
        {{"--enzyme", "", "mini.fasta"}, "--enzyme must be an enzyme name (see --help), not ''" + kTry},
        {{"--cleave", "K1", "--enzyme-name", "X", "mini.fasta"}, "--cleave must be residue letters, e.g. KR, not 'K1'" + kTry},
        // No residue entry: an index of wrong masses.
        {{"--aa", "empty.ini", "mini.fasta"},
         "no residue entry could be read from empty.ini (not an aa.ini with an [aa] section and nameN keys?)" + kTry},
        // A mass no residue has: the message names the file, the line and the value.
        {{"--aa", "negative.ini", "mini.fasta"},
         "negative.ini: line 4 (K=Lys Lysine -128.09496 128.1741 0): monoisotopic mass -128.09496 is no residue "
         "mass (0 to 5000 Da); correct that line, nothing was built\n"},
        {{"--aa", "huge.ini", "mini.fasta"},
         "huge.ini: line 4 (K=Lys Lysine 128.09496 12817410 0): average mass 12817410 is no residue mass (0 to "
         "5000 Da); correct that line, nothing was built\n"},
    };
    s_pDir->Write("empty.ini", "");
    s_pDir->Write("negative.ini", "[aa]\ntotal=1\nname1=K\nK=Lys Lysine -128.09496 128.1741 0\n");
    s_pDir->Write("huge.ini", "[aa]\ntotal=1\nname1=K\nK=Lys Lysine 128.09496 12817410 0\n");
    for (const Case &c : cases) {
        // Brackets around each argument keep an empty one, or one with a blank in it, recognisable
        // in the trace.
        std::string strArgs;
        for (const std::string &s : c.vArgs)
            strArgs += " [" + s + "]";
        SCOPED_TRACE(strArgs);
        CRun run = RunBuild(c.vArgs);
        EXPECT_EQ(run.nStatus, 2);
        EXPECT_EQ(run.strOut, "IndexBuild: " + c.strOut);
    }
    EXPECT_FALSE(Exists("bad name.Trypsin.mono.meta"));
    EXPECT_FALSE(Exists("mini...evil.mono.meta"));
    EXPECT_EQ(RunBuild({"--help"}).nStatus, 0);
    EXPECT_NE(RunBuild({"--version"}).strOut.find("IndexBuild "), std::string::npos);
}

TEST_F(IndexBuildCmd, LowercaseCleaveResiduesAndFallbackTableEntriesAreExplained)
{
    // Different enzyme names keep the two indexes apart, as both builds run on the same database.
    CRun upper = RunBuild({"--quiet", "--cleave", "KR", "--enzyme-name", "Up", "mini.fasta"});
    CRun lower = RunBuild({"--quiet", "--cleave", "kr", "--enzyme-name", "Low", "mini.fasta"});
    EXPECT_EQ(lower.nStatus, 0) << lower.strOut;
    // Cuts out the summary's peptide counts: "peptides      6 generated, 5 distinct" takes 37 of
    // the 40 characters. If the summary line is missing, substr throws and the test fails.
    const auto fnPeptides = [](const std::string &str) { return str.substr(str.find("peptides ")).substr(0, 40); };
    EXPECT_EQ(fnPeptides(lower.strOut), fnPeptides(upper.strOut));

    // The number of cysteine cannot be parsed. The build still succeeds, but it must name the
    // entry and quote the text it could not read.
    s_pDir->Write("cam.ini", "[aa]\ntotal=1\nname1=C\nC=Cys Cysteine 10x3 103.1 0\n");
    CRun run = RunBuild({"--quiet", "--aa", "cam.ini", "mini.fasta"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("entry C: monoisotopic mass \"10x3\" is not a number"), std::string::npos) << run.strOut;

    // A line the table reader passes over is named: the user believed cysteine modified.
    s_pDir->Write("spaced.ini", "[aa]\ntotal=2\nname1=C\nname2=M\nC = Cys Cysteine_CAM 160.03065 160.1598 0\n"
                                "M=Met Methionine 131.0405 131.1926 0\n");
    run = RunBuild({"--quiet", "--aa", "spaced.ini", "mini.fasta"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("IndexBuild: spaced.ini: line 3 (name1=C) is not read: no line C=... follows the [aa] "
                              "header\nIndexBuild: spaced.ini: line 5 (C = Cys Cysteine_CAM 160.03065 160.1598 0) is "
                              "not read: a key is read only when \"=\" follows it directly, without blanks: write "
                              "C=Cys Cysteine_CAM 160.03065 160.1598 0\n"),
              std::string::npos)
        << run.strOut;
}

// U and J weigh 0 in the shipped table: a build says how many peptides hold
// them and how to weigh them, or leaves them out when asked; both builders.
TEST_F(IndexBuildCmd, WeightlessResiduesAreCountedExplainedAndCanBeLeftOut)
{
    // With up to 3 missed cleavages, U is held by SAMPUER, SAMPUERK, PEPTIDEKSAMPUER and
    // PEPTIDEKSAMPUERK, and J by JJJJAAAAK, which makes 5. The four A and the K bring the last one
    // to about 430 Da although J adds nothing, so it still passes the minimum of 400.
    const std::vector<std::string> vProteins = {"PEPTIDEKSAMPUERK", "SAMPLERLVNELTEFAK", "JJJJAAAAK"};
    s_pDir->Write("uj.fasta", ">A\n" + vProteins[0] + "\n>B\n" + vProteins[1] + "\n>C\n" + vProteins[2] + "\n");
    PeptideIndex::CPepFilter filter;
    const CDigestedIndex all = DigestIndex(vProteins, 0, proteomics_sdk::CEnzyme("Trypsin", "KR", "P", false), filter,
                                           true);
    // The messages below have the 5 written into their text; this makes sure the library's
    // digestion arrives at the same number.
    ASSERT_EQ(all.lWeightless, 5u);
    const std::string strTable = SharePath("aa.ini");
    for (const char *szFlow : {"sequence", "tag"}) {
        SCOPED_TRACE(szFlow);
        CRun run = RunBuild({"--quiet", "--flow", szFlow, "uj.fasta"});
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
        // The search starts with a line end, so the message must begin a line of its own. Both
        // line numbers refer to the shipped table and have to be adapted here when lines are added
        // above them.
        EXPECT_NE(run.strOut.find("\nIndexBuild: 5 generated peptides (counted per protein) hold J or U, which weigh 0 "
                                  "in " + strTable + ", and are indexed without their mass; to weigh them, copy the "
                                  "table, change line 40 (J=_ _ 0 0 0) to J=Xle Leu_or_Ile 113.08406 113.1594 0; line "
                                  "51 (U=_ _ 0 0 0) to U=Sec Selenocysteine 150.95364 150.0379 0, and build with --aa "
                                  "COPY; or leave them out with --skip-weightless\n"),
                  std::string::npos)
            << run.strOut;
        // Without --skip-weightless the peptides are only reported and must all still be in the
        // index.
        EXPECT_EQ(Lines(ByMassAndSequence(ReadIndex(Dir(), "uj.Trypsin.mono.meta"))), Lines(all.vPep));

        run = RunBuild({"--quiet", "--flow", szFlow, "--skip-weightless", "uj.fasta"});
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
        EXPECT_NE(run.strOut.find("IndexBuild: 5 generated peptides (counted per protein) hold J or U, which weigh 0 "
                                  "in " + strTable + "; they were left out (--skip-weightless)\n"),
                  std::string::npos)
            << run.strOut;
        // Leaves PEPTIDEK and the three peptides of the second protein. The summary's count and
        // the index content must both reflect this, not just the message.
        const CDigestedIndex kept = WithoutWeightless(all);
        EXPECT_NE(run.strOut.find("peptides      " + std::to_string(kept.lGenerated) + " generated"), std::string::npos);
        EXPECT_EQ(Lines(ByMassAndSequence(ReadIndex(Dir(), "uj.Trypsin.mono.meta"))), Lines(kept.vPep));
    }
    CRun run = RunBuild({"--quiet", "--peptide-only", "--skip-weightless", "uj.fasta"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("IndexBuild: 5 generated peptides"), std::string::npos) << run.strOut;
    // The weighed table of the message's advice: nothing weighs 0, nothing to say.
    std::string strCopy = ReadFile(strTable);
    // Carries out the advice of the message on a copy of the table. If the shipped table no longer
    // held one of these entries, find would return npos and replace would throw.
    for (const auto &fix : {std::make_pair("J=_ _ 0 0 0", "J=Xle Leu_or_Ile 113.08406 113.1594 0"),
                            std::make_pair("U=_ _ 0 0 0", "U=Sec Selenocysteine 150.95364 150.0379 0")})
        strCopy.replace(strCopy.find(fix.first), std::strlen(fix.first), fix.second);
    s_pDir->Write("weighed.ini", strCopy);
    run = RunBuild({"--quiet", "--aa", "weighed.ini", "uj.fasta"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    // No line of the program's own may remain, neither about J and U nor about the edited table.
    EXPECT_EQ(run.strOut.find("IndexBuild:"), std::string::npos) << run.strOut;
}

// Each case first builds with the defaults and then again with its own arguments under the same
// index name. The summary of the second build must list exactly the settings that differ, as "old
// -> new", or say nothing when the peptides are the same.
TEST_F(IndexBuildCmd, SummarySaysWhenItReplacedAnIndexWithOtherSettings)
{
    s_pDir->Write("cam.ini", "[aa]\ntotal=1\nname1=C\nC=Cys Cysteine 160.03065 160.03065 0\n");
    const std::string strNotice = "replaced      an index of the same name built with other settings: ";
    struct Case {
        std::vector<std::string> vArgs; // after a build with the defaults
        const char *szNotice;           // nullptr: no notice
    };
    const Case vCases[] = {
        {{}, nullptr},
        {{"--threads", "1", "--memory", "64"}, nullptr}, // the same peptides
        {{"--missed", "1", "--max-mass", "3000"}, "missed_cleavages: 3 -> 1; max_mass: 10000.00000 -> 3000.00000"},
        {{"--cleave-way", "semi"}, "cleave_way: specific -> semi-specific; initiator_met_removal: yes -> no"},
        // Another rule under the same name writes the same file names.
        {{"--cleave", "DE", "--enzyme-name", "Trypsin"}, "enzyme_cleave: KR -> DE; enzyme_no_cleave: P -> (none)"},
        {{"--aa", "cam.ini"}, "aa_masses: C:103.00919 -> C:160.03065"},
        {{"--skip-weightless"}, "skip_weightless: no -> yes"},
    };
    for (const Case &c : vCases) {
        std::vector<std::string> vArgs = {"--quiet"};
        vArgs.insert(vArgs.end(), c.vArgs.begin(), c.vArgs.end());
        vArgs.push_back("mini.fasta");
        SCOPED_TRACE(c.vArgs.empty() ? "the same settings" : c.vArgs.front());
        // Needed in every round: the case before has left an index with its own settings under
        // this name, and the next notice would otherwise compare with those.
        ASSERT_EQ(RunBuild({"--quiet", "mini.fasta"}).nStatus, 0);
        const CRun run = RunBuild(vArgs);
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
        // The null pointer has to be tested before it is used, since adding it to a std::string is
        // undefined behaviour.
        if (!c.szNotice)
            EXPECT_EQ(run.strOut.find("replaced"), std::string::npos) << run.strOut;
        else
            EXPECT_NE(run.strOut.find(strNotice + c.szNotice + "\n"), std::string::npos) << run.strOut;
    }

    // An index from before settings were recorded: compared by its meta head.
    ASSERT_EQ(RunBuild({"--quiet", "--enzyme", "LysC", "mini.fasta"}).nStatus, 0);
    const std::string strSource = Dir() + "mini.LysC.mono.meta.source";
    std::string strText = ReadFile(strSource);
    // Cuts the record from the first setting to its end and keeps what stands before it. Should
    // the key be missing, erase throws instead of leaving the file as it was.
    strText.erase(strText.find("database_file"));
    s_pDir->Write("mini.LysC.mono.meta.source", strText);
    CRun other = RunBuild({"--quiet", "--enzyme", "LysC", "--missed", "1", "--max-mass", "3000", "mini.fasta"});
    // Without recorded settings the old side is described as a whole from the limits in the meta
    // head, not setting by setting. The values are the defaults of the LysC build above.
    EXPECT_NE(other.strOut.find(strNotice + "up to 3 missed cleavages, 4-100 residues, 400.00-10000.00 Da"),
              std::string::npos)
        << other.strOut;
}

TEST_F(IndexBuildCmd, IndexRecordsItsSettingsAndReadersShowThem)
{
    ASSERT_EQ(RunBuild({"--quiet", "--cleave-way", "semi", "--missed", "1", "--enzyme", "LysN", "mini.fasta"}).nStatus, 0);
    const std::string strSource = ReadFile(Dir() + "mini.LysN.mono.meta.source");
    // Each entry includes its line end, so a value with something behind it does not match. The
    // two exceptions are aa_masses, where more residues follow the first, and version, whose value
    // is left open.
    for (const char *sz : {"database = mini\n", "database_file = mini.fasta\n", "cleave_way = semi-specific\n",
                           "enzyme = LysN\n", "enzyme_cleave = K\n", "enzyme_sense = N-terminal\n",
                           "missed_cleavages = 1\n", "min_length = 4\n", "max_length = 100\n",
                           "min_mass = 400.00000\n", "masses = monoisotopic\n", "initiator_met_removal = no\n",
                           "protein_lists = yes\n", "aa_masses = A:71.03711 ", "version = "})
        EXPECT_NE(strSource.find(sz), std::string::npos) << sz << "\n" << strSource;

    // The streams stay separate here: strOut is searched for the settings and strErr explains a
    // failure.
    CRunOptions opt;
    opt.strCwd = Dir();
    CRun info = RunProgram("PeptideWindow", {"--info", "mini.LysN.mono.meta"}, opt);
    EXPECT_EQ(info.nStatus, 0) << info.strErr;
    EXPECT_NE(info.strOut.find("cleave_way             semi-specific"), std::string::npos) << info.strOut;
    EXPECT_NE(info.strOut.find("enzyme_cleave          K"), std::string::npos) << info.strOut;

    // Non-specific: the lengths as indexed; the peptide-only builder: what it really digests.
    ASSERT_EQ(RunBuild({"--quiet", "--cleave-way", "non", "--min-len", "4", "--max-len", "6", "--enzyme", "ArgC",
                        "mini.fasta"})
                  .nStatus,
              0);
    // The record gives the maximum as the user set it, 6, whereas the meta head of a non-specific
    // build holds 7 (see OptionsShowInTheMetaFileAndThePeptides).
    EXPECT_NE(ReadFile(Dir() + "mini.ArgC.mono.meta.source").find("max_length = 6\n"), std::string::npos);
    // This builder takes no digestion options, so the record must state what it does by itself:
    // specific cleavage, 3 missed cleavages, no removal of an initial methionine and no protein
    // lists.
    ASSERT_EQ(RunBuild({"--quiet", "--peptide-only", "--enzyme", "GluC", "mini.fasta"}).nStatus, 0);
    const std::string strPlain = ReadFile(Dir() + "mini.GluC.mono.meta.source");
    for (const char *sz : {"cleave_way = specific\n", "protein_lists = no\n", "initiator_met_removal = no\n",
                           "missed_cleavages = 3\n"})
        EXPECT_NE(strPlain.find(sz), std::string::npos) << sz << "\n" << strPlain;

    // An index from before settings were recorded still opens, and says so.
    std::string strOld = strSource.substr(0, strSource.find("database_file"));
    s_pDir->Write("mini.LysN.mono.meta.source", strOld);
    info = RunProgram("PeptideWindow", {"--info", "mini.LysN.mono.meta"}, opt);
    EXPECT_EQ(info.nStatus, 0) << info.strErr;
    EXPECT_NE(info.strOut.find("settings           not recorded"), std::string::npos) << info.strOut;
    EXPECT_EQ(RunProgram("PeptideWindow", {"mini.LysN.mono.meta", "400", "3000"}, opt).nStatus, 0);
}

TEST_F(IndexBuildCmd, ReadersOpenTheDatabaseTheIndexWasBuiltFrom)
{
    // Sequence-search tools keep a file named like the stem beside their FASTA.
    ASSERT_EQ(RunBuild({"--quiet", "--enzyme", "AspN", "mini.fasta"}).nStatus, 0);
    // Written only after the build. Had it been there before, the index would be named after
    // "mini.fasta" instead of "mini", and the meta file asked for below would not exist.
    s_pDir->Write("mini", "not a protein database\n");
    CRunOptions opt;
    opt.strCwd = Dir();
    // Covers two ways of calling the reader; --limit takes a value, so 20 is added for it.
    for (const char *szMap : {"--mmap", "--limit"}) {
        std::vector<std::string> vArgs = {szMap};
        if (std::string(szMap) == "--limit")
            vArgs.push_back("20");
        for (const char *sz : {"mini.AspN.mono.meta", "400", "3000"})
            vArgs.push_back(sz);
        const CRun run = RunProgram("PeptideWindow", vArgs, opt);
        EXPECT_EQ(run.nStatus, 0) << run.strErr;
        EXPECT_NE(run.strOut.find("peptide(s) in"), std::string::npos) << run.strOut;
    }
    // The folder is shared: if this file stayed, later builds of mini.fasta would use another stem
    // and the index names the other tests expect would no longer fit.
    std::filesystem::remove(Dir() + "mini");
}

TEST_F(IndexBuildCmd, FailedBuildExitsOneWithTheFailureText)
{
    // GGGK has 4 residues and passes the length limit, but weighs only about 317 Da (3 x 57.02 +
    // 128.09 + 18.01), below the minimum of 400. The database has a protein, yet no peptide is
    // left to index.
    s_pDir->Write("tiny.fasta", ">A\nGGGK\n");
    CRun run = RunBuild({"--quiet", "tiny.fasta"});
    EXPECT_EQ(run.nStatus, 1) << run.strOut;
    EXPECT_NE(run.strOut.find("Empty m_vsDatBlock"), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("no peptide of the database passes the filter"), std::string::npos);
    EXPECT_FALSE(Exists("tiny.Trypsin.mono.meta"));

    // A database without any sequence is told as such, not as a filter too narrow.
    for (const char *szEmpty : {"", ">A\n>B only headers\n\n"}) {
        s_pDir->Write("none.fasta", szEmpty);
        run = RunBuild({"--quiet", "none.fasta"});
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_EQ(run.strOut, "IndexBuild: none.fasta holds no protein sequence: there is nothing to index.\n");
        EXPECT_FALSE(Exists("none.Trypsin.mono.meta"));
    }
}

// What each program advises depends on the kind of failure, not on its text.
TEST_F(IndexBuildCmd, FailuresEndWithTheAdviceOfTheirKind)
{
    // A folder of its own, because this test blocks a file name and later changes the database
    // under a finished index.
    CScratchDir dir;
    dir.Write("db.fasta", ">A\nPEPTIDEKSAMPLER\n>B\nSAMPLERLVNELTEFAK\n");
    CRunOptions opt;
    opt.strCwd = dir.Dir();
    opt.bMergeErr = true;

    // Any other build failure: a dump whose name is taken by a folder.
    std::filesystem::create_directory(dir.Path("NP.txt"));
    CRun run = RunProgram("IndexBuild", {"--quiet", "--dump", "1", "db.fasta"}, opt);
    EXPECT_EQ(run.nStatus, 1) << run.strOut;
    // Only the end is compared: what comes before it is the failure text, while the advice must be
    // the last thing the user reads.
    EXPECT_TRUE(EndsWith(run.strOut, "IndexBuild: the build failed and no usable index was written; the whole "
                                     "failure trace is in Peptide2ProDatCreaterDebug.txt (or on the screen with "
                                     "--verbose).\n"))
        << run.strOut;

    // The database changed after the build: both readers say so.
    ASSERT_EQ(RunProgram("IndexBuild", {"--quiet", "db.fasta"}, opt).nStatus, 0);
    // Replaces the last R of the first protein by K. The file keeps its length, so the change can
    // only be noticed from the content or the file's time, not from its size.
    dir.Write("db.fasta", ">A\nPEPTIDEKSAMPLEK\n>B\nSAMPLERLVNELTEFAK\n");
    const std::string strChanged = "the database beside the index changed after the index was built; rebuild the "
                                   "index with IndexBuild, or put back the database it was built from.\n";
    run = RunProgram("PeptideWindow", {"db.Trypsin.mono.meta", "400", "3000"}, opt);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_TRUE(EndsWith(run.strOut, "PeptideWindow: CIndexSource::CheckIndexSource() The protein database is not "
                                     "the one the index was built from! (strMetaName = ./db.Trypsin.mono.meta; "
                                     "strDatabase = ./db; strSourceFile = ./db.Trypsin.mono.meta.source (built from "
                                     "db))\nPeptideWindow: " + strChanged))
        << run.strOut;
    // IndexPeek takes its settings from a query file instead of the command line; the file points
    // to the same changed database and must lead to the same advice, here after a trace.
    dir.Write("q.pquery", "[query]\npath = " + dir.Dir() +
                              "\nmeta_name = db.Trypsin.mono.meta\nresult_file = q.txt\nmin_mass = 400\n"
                              "max_mass = 3000\n");
    run = RunProgram("IndexPeek", {dir.Path("q.pquery")}, opt);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_TRUE(EndsWith(run.strOut, "\t  at IndexPeek::main() \n\nIndexPeek: " + strChanged)) << run.strOut;
}

TEST_F(IndexBuildCmd, Mass2PepWritesThePairsAndCountsThem)
{
    // The second round adds average masses and a limit of 1 MiB; the small database must still fit
    // into a single range.
    for (const std::vector<std::string> &vArgs : {std::vector<std::string>{"--mass2pep", "mini.fasta"},
                                                  {"--mass2pep", "--average", "--memory", "1", "mini.fasta"}}) {
        SCOPED_TRACE(vArgs[1]);
        CRun run = RunBuild(vArgs);
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
        // One progress line per range, none of the library's per-peptide lines.
        EXPECT_NE(run.strOut.find("mass-to-peptide index: range 1 of 1, 5 peptides, 5 distinct masses\n"),
                  std::string::npos)
            << run.strOut;
        EXPECT_NE(run.strOut.find("masses        5 distinct, in the mass-to-peptide index"), std::string::npos)
            << run.strOut;
        EXPECT_EQ(run.strOut.find("index: 558"), std::string::npos) << run.strOut;
    }
    EXPECT_TRUE(Exists("mini.Trypsin.mono.0.mass2pep.idx"));
    // These files spell the mass type "average", unlike the meta file of the same build, which has
    // "avrg" in its name.
    EXPECT_TRUE(Exists("mini.Trypsin.average.0.mass2pep.dat"));
    EXPECT_FALSE(Exists("idx.txt")); // listings only with --dump
    // The progress line belongs to the normal output, so --quiet must suppress it.
    CRun run = RunBuild({"--quiet", "--mass2pep", "mini.fasta"});
    EXPECT_EQ(run.strOut.find("mass-to-peptide index: range"), std::string::npos) << run.strOut;
}

// Every digestion and filter option reaches the index: the meta file names the
// settings, and the peptides are those the library's digestion gives with them.
TEST_F(IndexBuildCmd, OptionsShowInTheMetaFileAndThePeptides)
{
    const std::vector<std::string> vProteins = {"PEPTIDEKSAMPLER", "SAMPLERLVNELTEFAK"};
    // One command line and what it should lead to: the meta file's name, the digestion by its
    // number (0 specific, 1 semi-specific, 2 non-specific), and the limits, which serve both for
    // checking the meta head and for setting up the library's filter.
    struct Case {
        std::vector<std::string> vArgs;
        const char *szMeta;
        uint32_t tCleaveWay;
        proteomics_sdk::CEnzyme enzyme;
        bool bMono;
        uint32_t tMissed, tMinLen, tMaxLen;
        double lfMinMass, lfMaxMass;
    };
    const proteomics_sdk::CEnzyme trypsin("Trypsin", "KR", "P", false);
    const Case cases[] = {
        {{}, "mini.Trypsin.mono.meta", 0, trypsin, true, 3, 4, 100, 400, 10000},
        {{"--cleave-way", "semi", "--missed", "1", "--min-mass", "500", "--max-mass", "1500.5"},
         "mini.Trypsin.mono.meta", 1, trypsin, true, 1, 4, 100, 500, 1500.5},
        // Non-specific digestion takes lengths below its maximum: one past --max-len.
        {{"--cleave-way", "non", "--min-len", "4", "--max-len", "6"}, "mini.Trypsin.mono.meta", 2, trypsin, true, 3, 4, 7,
         400, 10000},
        {{"--average", "--enzyme", "LysC", "--min-len", "5", "--max-len", "12"}, "mini.LysC.avrg.meta", 0,
         proteomics_sdk::CEnzyme("LysC", "K", "P", false), false, 3, 5, 12, 400, 10000},
        {{"--cleave", "R", "--no-cleave", "P", "--enzyme-name", "ArgC_custom", "--missed", "0"},
         "mini.ArgC_custom.mono.meta", 0, proteomics_sdk::CEnzyme("ArgC_custom", "R", "P", false), true, 0, 4, 100, 400,
         10000},
    };
    for (const Case &c : cases) {
        // The arguments go between --quiet and the database, so the first case, which has none,
        // tests the defaults.
        std::vector<std::string> vArgs = c.vArgs;
        vArgs.insert(vArgs.begin(), "--quiet");
        vArgs.push_back("mini.fasta");
        std::string strArgs;
        for (const std::string &s : vArgs)
            strArgs += " " + s;
        SCOPED_TRACE(strArgs);
        const CRun run = RunBuild(vArgs);
        ASSERT_EQ(run.nStatus, 0) << run.strOut;

        PeptideIndex::_META_HEAD head;
        const auto vRanges = ReadIndex(Dir(), c.szMeta, &head);
        EXPECT_EQ(std::string(head.cEnzyme), c.enzyme.m_strName);
        EXPECT_EQ(head.bMono, c.bMono);
        EXPECT_EQ(static_cast<uint32_t>(head.tMissCleaveSites), c.tMissed);
        EXPECT_EQ(head.tMinLength, c.tMinLen);
        EXPECT_EQ(head.tMaxLength, c.tMaxLen);
        // The head stores masses as whole hundred-thousandths of a dalton: 1500.5 becomes
        // 150050000. The largest limit, 10000 Da, gives 1000000000 and still fits into 32 bits.
        EXPECT_EQ(head.tMinMass, static_cast<uint32_t>(c.lfMinMass * 100000));
        EXPECT_EQ(head.tMaxMass, static_cast<uint32_t>(c.lfMaxMass * 100000));

        // Takes the same numbers as the checks on the head, including the 7 of the non-specific
        // case, so the reference digestion also yields lengths up to 6 there.
        PeptideIndex::CPepFilter filter;
        filter.SetMaxMissedClvg(c.tMissed);
        filter.SetMinPepLength(c.tMinLen);
        filter.SetMaxPepLength(c.tMaxLen);
        filter.SetMinPepMass(c.lfMinMass);
        filter.SetMaxPepMass(c.lfMaxMass);
        const CDigestedIndex expected = DigestIndex(vProteins, c.tCleaveWay, c.enzyme, filter, c.bMono);
        // Guards against a filter so narrow that two empty lists would pass as equal.
        ASSERT_FALSE(expected.vPep.empty());
        EXPECT_EQ(Lines(ByMassAndSequence(vRanges)), Lines(expected.vPep));
        // The head counts peptides as generated, with repeats: for the default options 6, although
        // the index holds 5 distinct ones.
        EXPECT_EQ(head.tPepSQNum, expected.lGenerated);
    }
}

TEST_F(IndexBuildCmd, NamedIndexesOfOneDatabaseLiveSideBySide)
{
    ASSERT_EQ(RunBuild({"--quiet", "mini.fasta"}).nStatus, 0);
    // Kept for comparison: the build with --name must not touch the files of the index without a
    // name.
    const std::string strTryptic = suitetest::ReadFile(s_pDir->Path("mini.Trypsin.mono.0.pep.ex.dat"));
    CRun run = RunBuild({"--quiet", "--name", "semi", "--cleave-way", "semi", "mini.fasta"});
    ASSERT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_TRUE(Exists("mini.semi.Trypsin.mono.meta"));
    EXPECT_EQ(suitetest::ReadFile(s_pDir->Path("mini.Trypsin.mono.0.pep.ex.dat")), strTryptic) << "the unnamed index stays";
    // The index under the new name reaches its database through this link. The target is a bare
    // file name, so the link still works when the whole folder is moved.
    EXPECT_EQ(std::filesystem::read_symlink(s_pDir->Path("mini.semi.fasta")), "mini.fasta");
    // A name already used by another file is refused, and the file kept.
    s_pDir->Write("mini.other.fasta", ">X\nPEPTIDEK\n");
    // The name itself is well formed, so this is a failure of the build (1). The last check uses a
    // name with a path in it, which is a fault of the command line (2).
    EXPECT_EQ(RunBuild({"--quiet", "--name", "other", "mini.fasta"}).nStatus, 1);
    EXPECT_EQ(suitetest::ReadFile(s_pDir->Path("mini.other.fasta")), ">X\nPEPTIDEK\n");
    EXPECT_EQ(RunBuild({"--name", "../up", "mini.fasta"}).nStatus, 2);
}

// A thread the system refuses (a tight memory limit: no room for its stack)
// ended the process with an abort; the build now runs on the threads it has and
// writes what a one-thread build writes. The test refuses every thread start.
TEST(IndexBuildThreads, RefusedThreadsLeaveTheWorkToTheOthers)
{
    // A fixed seed gives the same proteins in each run, so a failure can be repeated.
    std::mt19937 rng(3);
    const std::vector<std::string> vSQ = RandomProteins(150, 250, "ACDEFGHIKLMNPQRSTVWY", rng);
    // Both builds write files of the same names; two folders keep them apart and let their
    // contents be compared directly.
    CScratchDir one, refused;
    one.WriteFasta("db", vSQ);
    refused.WriteFasta("db", vSQ);
    // The small memory limit makes the build split its work into several ranges, and --mass2pep
    // adds the mass-to-peptide files to the comparison.
    const std::vector<std::string> vOptions = {"--quiet", "--cleave-way", "semi", "--memory", "2", "--mass2pep"};
    auto fnBuild = [&](CScratchDir &dir, const char *szThreads) {
        CRunOptions opt;
        opt.strCwd = dir.Dir();
        opt.bMergeErr = true;
        std::vector<std::string> vArgs = vOptions;
        vArgs.insert(vArgs.end(), {"--threads", szThreads, "db.fasta"});
        return RunProgram("IndexBuild", vArgs, opt);
    };
    CRun run = fnBuild(one, "1");
    ASSERT_EQ(run.nStatus, 0) << run.strOut;
    // Set only after the one-thread build, which serves as the reference; the program started next
    // inherits it from this process.
    setenv("PEPTIDEINDEX_TEST_NO_THREADS", "1", 1);
    run = fnBuild(refused, "4");
    // Cleared before the status is checked: a failing ASSERT leaves the test at once, and the
    // variable would then stay set for the programs of later tests.
    unsetenv("PEPTIDEINDEX_TEST_NO_THREADS");
    ASSERT_EQ(run.nStatus, 0) << run.strOut;
    const auto mapOne = one.Contents("db."), mapRefused = refused.Contents("db.");
    // With a single range little work would be shared out and the comparison would show less; more
    // than 8 files means that the memory limit did split the build.
    EXPECT_GT(mapOne.size(), 8u) << "several ranges";
    EXPECT_EQ(mapOne, mapRefused);
}
