// IndexBuild on the databases users have: gzip-compressed FASTA, Swiss-Prot
// DAT (plain or compressed), each giving the index of the equivalent FASTA.
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

const char *const kDat = "ID   TWO_A Reviewed; 30 AA.\nAC   A1;\nDE   First.\nOS   Org.\n"
                         "SQ   SEQUENCE 30 AA;\n     MKWVTFISLL LLFSSAYSRG VFRRDTHKSE\n//\n"
                         "ID   TWO_B Reviewed; 24 AA.\nAC   B1;\nDE   Second.\nOS   Org.\n"
                         "SQ   SEQUENCE 24 AA;\n     LVNELTEFAK TCVADESHAG CEKR\n//\n";
// The same two proteins as FASTA. The headers need not equal those a conversion writes (there the
// last dot of "Org." is gone), since the tests compare index files that depend on the proteins
// only.
const char *const kFasta = ">A1|TWO_A First - Org.\nMKWVTFISLLLLFSSAYSRGVFRRDTHKSE\n"
                           ">B1|TWO_B Second - Org.\nLVNELTEFAKTCVADESHAGCEKR\n";

// Every test gets its own fixture object and with it a fresh m_dir, so folder names such as "gz"
// or "cut" only have to differ within one test. Build runs with m_dir as its working directory,
// which is why the tests pass relative paths and find them again in the messages.
class DatabaseInput : public ::testing::Test {
protected:
    std::string Path(const std::string &strName) const { return m_dir.Path(strName); }
    void Write(const std::string &strName, const std::string &strContent) const { m_dir.Write(strName, strContent); }
    // Compresses strContent and keeps the first tCut bytes of the compressed form, not of the
    // text; the default npos keeps them all. The detour over a .tmp file is needed because zlib
    // writes to a file, and the cut can only be made once the stream is complete.
    void WriteGz(const std::string &strName, const std::string &strContent, size_t tCut = std::string::npos) const
    {
        const std::string strTmp = Path(strName + ".tmp");
        // gzopen creates the file but not the folders above it.
        fs::create_directories(fs::path(strTmp).parent_path());
        gzFile gz = gzopen(strTmp.c_str(), "wb");
        ASSERT_NE(gz, nullptr);
        gzwrite(gz, strContent.data(), static_cast<unsigned>(strContent.size()));
        // Closing flushes the last block and writes the gzip trailer, so the file must not be read
        // back before this.
        gzclose(gz);
        Write(strName, Read(strTmp).substr(0, tCut));
        fs::remove(strTmp);
    }
    std::string Read(const std::string &strPath) const { return suitetest::ReadFile(strPath); }
    // Runs IndexBuild in the scratch folder; status and both streams.
    // strArgs: arguments separated by blanks (none of these paths holds one).
    std::pair<int, std::string> Build(const std::string &strArgs) const
    {
        std::istringstream in(strArgs);
        std::vector<std::string> vArgs;
        for (std::string str; in >> str;)
            vArgs.push_back(str);
        suitetest::CRunOptions opt;
        opt.strCwd = m_dir.Dir();
        // Messages are looked for in one string, whichever stream they were written to.
        opt.bMergeErr = true;
        const suitetest::CRun run = suitetest::RunProgram("IndexBuild", vArgs, opt);
        return {run.nStatus, run.strOut};
    }
    // The index files a build wrote, which depend on the proteins only.
    std::string IndexOf(const std::string &strStem) const
    {
        // The '|' keeps the end of one file apart from the start of the next. If both come back
        // empty the result is exactly "|", which the caller rules out before it compares anything.
        return Read(Path(strStem + ".Trypsin.mono.0.pep.ex.dat")) + "|" + Read(Path(strStem + ".Trypsin.mono.0.pep2pro.dat"));
    }

    suitetest::CScratchDir m_dir;
};

} // namespace

// Builds the index of the plain FASTA as the reference, then builds from each other form in a
// folder of its own. The stem is "db" in all of them, so IndexOf finds files of the same names.
TEST_F(DatabaseInput, CompressedAndDatInputsIndexLikeTheirFasta)
{
    Write("plain/db.fasta", kFasta);
    ASSERT_EQ(Build("--quiet --min-mass 400 plain/db.fasta").first, 0);
    const std::string strExpect = IndexOf("plain/db");
    // Without this, builds that wrote nothing at all would compare equal below.
    ASSERT_NE(strExpect, "|");

    struct Case {
        const char *szDir, *szFile;
        std::string strContent;
        bool bGzip;
    };
    // The three forms cover decompression alone, DAT conversion alone, and both in sequence.
    for (const Case &c : {Case{"gz", "db.fasta.gz", kFasta, true}, Case{"dat", "db.dat", kDat, false},
                          Case{"datgz", "db.dat.gz", kDat, true}}) {
        SCOPED_TRACE(c.szFile);
        const std::string strRel = std::string(c.szDir) + "/" + c.szFile;
        if (c.bGzip)
            WriteGz(strRel, c.strContent);
        else
            Write(strRel, c.strContent);
        // Run without --quiet, because the line about the converted proteins is checked next.
        const auto run = Build("--min-mass 400 " + strRel);
        EXPECT_EQ(run.first, 0) << run.second;
        EXPECT_NE(run.second.find("db.fasta holds 2 proteins of " + strRel), std::string::npos) << run.second;
        EXPECT_EQ(IndexOf(std::string(c.szDir) + "/db"), strExpect);
        // After a successful build the converted FASTA must stay: the index refers to it.
        EXPECT_TRUE(fs::exists(Path(std::string(c.szDir) + "/db.fasta")));
        // A second build reuses the FASTA it wrote.
        EXPECT_EQ(Build("--quiet --min-mass 400 " + strRel).first, 0);
    }
}

// Each case prepares an input in its own folder, runs one build that must fail with status 1, and
// then inspects the folder: the input is unchanged, x.fasta is there only if bFastaStays, and no
// work file or meta file is left.
TEST_F(DatabaseInput, DamagedOrConflictingInputFailsAndLeavesNoPartialFasta)
{
    struct Case {
        const char *szName;
        std::function<void()> fnPrepare;
        // szOptions is put directly in front of szArg and the result is split at blanks, so
        // options that are not empty must end with a blank, as "--min-len 50 " does.
        const char *szOptions, *szArg, *szMessage;
        bool bFastaStays; // x.fasta is the user's (or an earlier build's) and must stay
    };
    const std::string strDat = kDat;
    const std::string strLastOpen = strDat.substr(0, strDat.size() - 3); // without the last "//\n"
    const Case vCases[] = {
        {"cut download", [&] { WriteGz("cut/x.fasta.gz", std::string(kFasta) + std::string(4000, 'A'), 40); }, "",
         "cut/x.fasta.gz", "cut/x.fasta.gz is damaged or cut short", false},
        {"DAT sequence shorter than declared",
         [&] {
             // Dropping K and R from the last group leaves 10 + 10 + 2 = 22 residues, while the ID
             // line still says 24.
             std::string s = kDat;
             s.replace(s.find("CEKR"), 4, "CE");
             Write("short/x.dat", s);
         },
         "", "short/x.dat", "entry B1|TWO_B of short/x.dat: its sequence has 22 residues, its ID line declares 24",
         false},
        {"other proteins under the FASTA's name",
         [&] {
             // The compressed file and the FASTA beside it map to the same name x.fasta but hold
             // different proteins. The build must refuse instead of overwriting one or silently
             // indexing the other.
             WriteGz("clash/x.fasta.gz", kFasta);
             Write("clash/x.fasta", ">Z\nPEPTIDEK\n");
         },
         "", "clash/x.fasta.gz",
         "clash/x.fasta exists and holds other proteins than clash/x.fasta.gz; to index clash/x.fasta.gz, move "
         "clash/x.fasta aside or rename clash/x.fasta.gz; to index clash/x.fasta, run IndexBuild on it",
         true},
        {"DAT entry without an SQ line",
         [&] {
             std::string s = kDat;
             s.erase(s.find("SQ   "), s.find("//") - s.find("SQ   "));
             Write("nosq/x.dat", s);
         },
         "", "nosq/x.dat",
         "IndexBuild: nosq/x.dat: entry TWO_A at line 1 has no SQ line: its closing '//' at line 5 comes before any "
         "sequence\n",
         false},
        // One message whether or not the last line ends in a line end.
        {"last DAT entry without '//'", [&] { Write("open/x.dat", strLastOpen); }, "", "open/x.dat",
         "IndexBuild: open/x.dat: entry TWO_B at line 8 has no closing '//' line: the file ends at line 13 inside it "
         "(is the file cut short?)\n",
         false},
        {"last DAT entry without '//' or a last line end",
         [&] { Write("open2/x.dat", strLastOpen.substr(0, strLastOpen.size() - 1)); }, "", "open2/x.dat",
         "IndexBuild: open2/x.dat: entry TWO_B at line 8 has no closing '//' line: the file ends at line 13 inside it",
         false},
        // A line of the FASTA written would start with the '>', splitting the protein in two.
        {"'>' as residue 61",
         [&] { Write("gt/x.dat", "ID   GT_T\nAC   G1;\nSQ\n     " + std::string(60, 'A') + ">K\n//\n"); }, "",
         "gt/x.dat",
         "IndexBuild: entry G1|GT_T of gt/x.dat: '>' in its sequence at residue 61 is no amino-acid letter; correct or "
         "remove the entry\n",
         false},
        {"tab in the accession", [&] { Write("tab/x.dat", "ID   GT_T\nAC   G1\tG2;\nSQ\n     AK\n//\n"); }, "",
         "tab/x.dat",
         "entry G1\\x09G2|GT_T of tab/x.dat: its accession holds 0x09, which would cut it short in the FASTA file; "
         "correct its AC or ID line",
         false},
        // The protein store takes a carriage return before '>' for a file of CR line ends.
        {"carriage return in the description",
         [&] { Write("cr/x.dat", "ID   GT_T\nAC   G1;\nDE   A\r>B\nSQ\n     AK\n//\n"); }, "", "cr/x.dat",
         "entry G1|GT_T of cr/x.dat: control byte 0x0D in its DE or OS lines; correct the entry", false},
        {"EMBL nucleotide file",
         [&] {
             // The line codes look like those of a Swiss-Prot entry, but the length is given in BP
             // and the sequence is nucleotides, so the message must name the format rather than
             // complain about a single entry.
             Write("embl/x.dat", "ID   L46634; SV 1; linear; genomic DNA; STD; VRL; 30 BP.\nXX\nAC   L46634;\n"
                                 "SQ   Sequence 30 BP;\n     aagcttaaac tgaggtcaca cacgacttta        30\n//\n");
         },
         "", "embl/x.dat", "embl/x.dat is an EMBL nucleotide file, not a protein database", false},
        // The advice must not be to remove the only copy of the database.
        {"gzip file named like a FASTA", [&] { WriteGz("gzname/x.fasta", kFasta); }, "", "gzname/x.fasta",
         "gzname/x.fasta is gzip-compressed, not a FASTA file, though named like one; rename it to "
         "gzname/x.fasta.gz and run IndexBuild on that",
         true},
        {"DAT file named like a FASTA", [&] { Write("datname/x.fasta", kDat); }, "", "datname/x.fasta",
         "datname/x.fasta is a Swiss-Prot DAT file, not a FASTA file, though named like one; rename it to "
         "datname/x.dat",
         true},
        {"converted, then no peptide passes", [&] { Write("nopep/x.dat", kDat); }, "--min-len 50 ", "nopep/x.dat",
         "no peptide of the database passes the filter", false},
        {"an earlier build's FASTA, then no peptide passes",
         [&] {
             // The first build leaves x.fasta behind, so the failing build finds it already there
             // and must not delete it. Its index files are cleared away, so that the check for
             // .meta files below speaks of the failing build alone. In the case before this one
             // the failing build creates x.fasta itself and has to remove it. The proteins have 30
             // and 24 residues, so no peptide can reach the minimum of 50.
             Write("kept/x.dat", kDat);
             ASSERT_EQ(Build("--quiet kept/x.dat").first, 0);
             for (const auto &entry : fs::directory_iterator(Path("kept")))
                 if (entry.path().filename() != "x.dat" && entry.path().filename() != "x.fasta")
                     fs::remove_all(entry.path());
         },
         "--min-len 50 ", "kept/x.dat", "no peptide of the database passes the filter", true},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        // Run only now rather than while the table is built, so a failed assertion in a
        // preparation is reported under the name of its case.
        c.fnPrepare();
        // Taken after the preparation and before the build, to show that the build leaves the
        // input byte for byte as it was, even where the input is itself named x.fasta.
        const std::string strBefore = fs::exists(Path(c.szArg)) ? Read(Path(c.szArg)) : "";
        const auto run = Build(std::string("--quiet ") + c.szOptions + c.szArg);
        EXPECT_EQ(run.first, 1) << run.second;
        EXPECT_NE(run.second.find(c.szMessage), std::string::npos) << run.second;
        // "\t  at " starts a line of the library's failure trace; users should see only the
        // one-line message.
        EXPECT_EQ(run.second.find("\t  at "), std::string::npos) << "no raw trace: " << run.second;
        EXPECT_EQ(Read(Path(c.szArg)), strBefore) << "the input is never changed";
        const fs::path dir = fs::path(Path(c.szArg)).parent_path();
        EXPECT_EQ(fs::exists(dir / "x.fasta"), c.bFastaStays);
        // A conversion or build that stops halfway must not leave a partial file that a later run
        // could take for a finished one.
        for (const auto &entry : fs::directory_iterator(dir)) {
            const std::string strName = entry.path().filename().string();
            EXPECT_EQ(strName.find(".part"), std::string::npos) << strName;
            EXPECT_EQ(strName.find(".gunzip"), std::string::npos) << strName;
            EXPECT_EQ(strName.find(".meta"), std::string::npos) << strName;
        }
    }
    // The loop compared only the argument of each case, here the compressed file; the FASTA next
    // to it needs its own check.
    EXPECT_EQ(Read(Path("clash/x.fasta")), ">Z\nPEPTIDEK\n") << "the user's file is kept";
}

// The index names a protein by the accession the DAT reader parsed, even from
// AC lines without the ';' after each accession.
TEST_F(DatabaseInput, DatAccessionReachesTheFastaWhole)
{
    for (const char *szAC : {"AC   A1 A0\n", "AC    A1;\n", "AC   A1\nAC   A0;\n"}) {
        SCOPED_TRACE(szAC);
        std::string strDat = kDat;
        // The 9 characters replaced are the whole line "AC   A1;" with its line end, so a
        // replacement may also span two lines, as the third one does.
        strDat.replace(strDat.find("AC   A1;\n"), 9, szAC);
        Write("ac/x.dat", strDat);
        // Each round has to convert anew instead of meeting the FASTA of the round before. In the
        // first round there is nothing to remove, which fs::remove reports without throwing.
        fs::remove(Path("ac/x.fasta"));
        const auto run = Build("--quiet --min-mass 400 ac/x.dat");
        ASSERT_EQ(run.first, 0) << run.second;
        // The 22 characters are the complete first line with its line end, so an accession that
        // was cut or had a second one attached would show.
        EXPECT_EQ(Read(Path("ac/x.fasta")).substr(0, 22), ">A1|TWO_A First - Org\n");
    }
}

// Accessions that make search results ambiguous are told once, with a count
// and the first example, by either builder; a reader of the index is silent.
TEST_F(DatabaseInput, AccessionWarningsOnceWithCountAndExample)
{
    // The leading line end closes the header and the last one closes the sequence, so cases can be
    // strung together as header + strSQ.
    const std::string strSQ = "\nMKWVTFISLLLLFSSAYSRGVFRRDTHKSE\n";
    const std::string strEmpty = "IndexBuild: 2 proteins have no accession (first: protein 2; a blank right after '>' "
                                 "in its header?); peptides list them without a name\n";
    // In the case "repeated accessions" the order is P4, P3, P3, P4, P3. The third, fourth and
    // fifth protein repeat an earlier accession, which makes 3, and the first to do so is P3. In
    // "both", proteins 2 and 4 have no accession and proteins 3, 5 and 6 repeat P3; those without
    // one are not counted as repeats of each other.
    const std::string strRepeated =
        "IndexBuild: 3 proteins share an accession with an earlier one (first: P3); their peptides list both\n";
    struct Case {
        const char *szName;
        std::string strFasta;
        std::vector<std::string> vstrWarnings;
    } cases[] = {
        {"clean", ">P1 a" + strSQ + ">P2 b" + strSQ, {}},
        {"blank after '>'", ">P1 a" + strSQ + "> sp|P2|B b" + strSQ + "> sp|P3|C c" + strSQ, {strEmpty}},
        {"repeated accessions", ">P4" + strSQ + ">P3 a" + strSQ + ">P3 b" + strSQ + ">P4 c" + strSQ + ">P3 d" + strSQ,
         {strRepeated}},
        {"both", ">P3" + strSQ + "> x" + strSQ + ">P3" + strSQ + ">\ty" + strSQ + ">P3" + strSQ + ">P3" + strSQ,
         {strEmpty, strRepeated}},
    };
    for (const Case &c : cases) {
        for (const char *szOptions : {"--quiet ", "--quiet --peptide-only "}) {
            SCOPED_TRACE(std::string(c.szName) + ", " + szOptions);
            Write("acc/db.fasta", c.strFasta);
            const auto run = Build(std::string(szOptions) + "acc/db.fasta");
            ASSERT_EQ(run.first, 0) << run.second;
            size_t tLines = 0;
            // Counts the program's own message lines. The step of 12 is the length of "IndexBuild:
            // ", so each search continues behind the last match. Comparing the count catches a
            // warning given twice as well as one that was not expected.
            for (size_t t = 0; (t = run.second.find("IndexBuild: ", t)) != std::string::npos; t += 12)
                ++tLines;
            EXPECT_EQ(tLines, c.vstrWarnings.size()) << run.second;
            for (const std::string &str : c.vstrWarnings)
                EXPECT_NE(run.second.find(str), std::string::npos) << run.second;
        }
        // The reader opens the index left by the builds above and must succeed without a word
        // about accessions.
        suitetest::CRunOptions opt;
        opt.strCwd = m_dir.Dir();
        opt.bMergeErr = true;
        const suitetest::CRun run = suitetest::RunProgram("PeptideWindow", {"acc/db.Trypsin.mono.meta", "400", "5000"}, opt);
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
        EXPECT_EQ(run.strOut.find("accession"), std::string::npos) << run.strOut;
    }
}
