// An index opened with a database other than the one it was built from: the
// readers refuse it instead of returning peptides whose letters do not have
// their stored masses.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/format/IndexSource.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/builder/PeptideDatCreater.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace PeptideIndex;
using suitetest::CScratchDir;

namespace {

const std::vector<std::string> kProteins = {"PEPTIDEKSAMPLERKAAAAK", "MKVLWAALLVTFLAGCQAK"};

// Both kinds of index end up under the same meta name, db.Trypsin.mono.meta, so OpenWith need not
// know which one was built. The filter is declared before the creater that is given its address
// and therefore outlives it.
void BuildIndex(const CScratchDir &dir, bool bPeptideOnly)
{
    suitetest::COutputCapture quiet(suitetest::COutputCapture::EStream::Out);
    CPepFilter filter;
    if (bPeptideOnly) {
        CPeptideDatCreater creater;
        creater.SetFilter(&filter);
        creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
        creater.WritePepMassIndexs(1);
    } else {
        CPeptide2ProDatCreater creater;
        creater.SetFilter(&filter);
        creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
        creater.WritePepMassIndexs(0, 0);
    }
}

// Only opens and closes, so it suits both kinds of index: no read of the plain or the extended
// family is made. When Open throws, Close is skipped and the unique_ptr still deletes the reader.
suitetest::CFailure OpenWith(const CScratchDir &dir, PeptideFileType eType)
{
    return suitetest::CatchFailure([&] {
        std::unique_ptr<CRandomPeptideReader> p(CPeptideRandomReaderFactory().GetPeptideReader(eType));
        p->Open(dir.Dir(), "db.Trypsin.mono.meta", false, ProteinIndex::Protein_Random_Index_Memory, false);
        p->Close();
    });
}

} // namespace

TEST(IndexSource, ReadersRefuseAnotherDatabaseAndNameBothFiles)
{
    struct Case {
        const char *szName;
        std::vector<std::string> vSQ; // the database at open time; empty: keep it
        bool bRemoveSource;
        bool bOpens;
    };
    // The edited case turns residue 15 from R to K and the decoys reverse each protein, so both
    // keep the lengths 21 and 19: comparing protein counts and lengths alone would let them
    // through. The last case uses the same edited database but without the source file, and there
    // the open must succeed.
    const Case vCases[] = {
        {"the same database", {}, false, true},
        {"the same residues, other line breaks and headers", {}, false, true},
        {"one residue edited", {"PEPTIDEKSAMPLEKKAAAAK", "MKVLWAALLVTFLAGCQAK"}, false, false},
        {"reversed decoys of the same layout", {"KAAAAKRELPMASKEDITPEP", "KAQCGALFTVLLAAWLVKM"}, false, false},
        {"a protein more", {"PEPTIDEKSAMPLERKAAAAK", "MKVLWAALLVTFLAGCQAK", "GGK"}, false, false},
        {"an index from before source files", {"PEPTIDEKSAMPLEKKAAAAK", "MKVLWAALLVTFLAGCQAK"}, true, true},
    };
    for (bool bPeptideOnly : {false, true}) {
        for (const Case &c : vCases) {
            SCOPED_TRACE(std::string(c.szName) + (bPeptideOnly ? ", peptide-only index" : ""));
            // A fresh folder for each case and index kind, so a rewritten database or a removed
            // source file cannot reach the next one.
            CScratchDir dir(CScratchDir::ECwd::Enter);
            dir.WriteFasta("db", kProteins);
            BuildIndex(dir, bPeptideOnly);
            // Without this file the database is not compared, as the last case shows, so the cases
            // that must open would prove nothing.
            ASSERT_TRUE(std::filesystem::exists(dir.Path("db.Trypsin.mono.meta.source")));
            // This case is picked out by its name, so the text here and in the table must stay
            // equal; otherwise the database is left as built and the case merely repeats the first
            // one. The file written has the same residues with a sequence split over two lines,
            // lower-case letters, a closing asterisk and CRLF line ends.
            if (std::string(c.szName) == "the same residues, other line breaks and headers")
                dir.Write("db.fasta", ">X other\nPEPTIDEK\nsamplerKAAAAK*\n>Y\r\nMKVLWAALLVTFLAGCQAK\r\n");
            else if (!c.vSQ.empty())
                dir.WriteFasta("db", c.vSQ);
            if (c.bRemoveSource)
                std::filesystem::remove(dir.Path("db.Trypsin.mono.meta.source"));
            for (PeptideFileType eType : {Peptide_FileType_Index_Disk, Peptide_FileType_Index_Map}) {
                const suitetest::CFailure failure = OpenWith(dir, eType);
                EXPECT_EQ(failure.bThrown, !c.bOpens) << failure.strWhat;
                // Goes on to the next reader type; the message checks below apply to refusals
                // only.
                if (c.bOpens)
                    continue;
                EXPECT_NE(failure.strWhat.find("The protein database is not the one the index was built from!"),
                          std::string::npos)
                    << failure.strWhat;
                // Both names are expected with their folder, and the database without its .fasta
                // ending.
                EXPECT_NE(failure.strWhat.find("strMetaName = " + dir.Dir() + "db.Trypsin.mono.meta"), std::string::npos);
                EXPECT_NE(failure.strWhat.find("strDatabase = " + dir.Dir() + "db"), std::string::npos);
            }
        }
    }
}

TEST(IndexSource, DamagedSourceFileFailsClearly)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    BuildIndex(dir, false);
    // The database is still the one the index was built from, so the failure can come only from
    // the source file's content.
    dir.Write("db.Trypsin.mono.meta.source", "database = db\nresidue_space = x\n");
    suitetest::CFailure failure = OpenWith(dir, Peptide_FileType_Index_Map);
    EXPECT_NE(failure.strWhat.find("Cannot read the index's source file!"), std::string::npos) << failure.strWhat;

    // A link to nowhere is a source file that cannot be read, not a missing one:
    // otherwise damage would switch the check off and accept another database.
    std::filesystem::remove(dir.Path("db.Trypsin.mono.meta.source"));
    // The old file has to go first, because create_symlink fails on an existing path.
    // std::filesystem::exists follows links and answers false for this one, so a plain existence
    // test would take it for a missing file.
    std::filesystem::create_symlink("nowhere", dir.Path("db.Trypsin.mono.meta.source"));
    dir.WriteFasta("db", {"PEPTIDEKSAMPLEKKAAAAK", "MKVLWAALLVTFLAGCQAK"});
    // The mapped reader met the unreadable content above; the disk reader meets the dangling link
    // here.
    failure = OpenWith(dir, Peptide_FileType_Index_Disk);
    EXPECT_NE(failure.strWhat.find("Cannot read the index's source file!"), std::string::npos) << failure.strWhat;
}

TEST(IndexSource, SettingsNameOnlyAFileBesideTheIndex)
{
    struct Case {
        const char *szRecorded;
        const char *szOpened; // what the readers open
    };
    // A recorded name is used, ending included, only when it names a file in the index's folder;
    // otherwise the third argument, "db", comes back. "/etc/passwd" and ".." normally exist, so
    // existence alone must not be enough.
    const Case vCases[] = {
        {"db.fasta", "db.fasta"},
        {"", "db"},              // an index from before the name was recorded
        {"gone.fasta", "db"},    // renamed since: the store finds db's file as before
        {"../db.fasta", "db"},   // nothing outside the index's folder
        {"/etc/passwd", "db"},
        {"..", "db"},
    };
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szRecorded);
        CIndexSettings settings;
        // An empty entry leaves the setting out altogether, as in an index that never recorded it,
        // instead of storing an empty value.
        if (*c.szRecorded)
            settings.Set(CIndexSettings::DATABASE_FILE, c.szRecorded);
        EXPECT_EQ(IndexDatabaseName(dir.Dir(), settings, "db"), c.szOpened);
    }
}

TEST(IndexSource, DifferencesNameWhatChangesThePeptidesOnly)
{
    const CIndexSettings old = CIndexSettings::Parse("database_file = a.fasta\nenzyme = Trypsin\nenzyme_cleave = KR\n"
                                                     "aa_table = /x/aa.ini\naa_masses = A:71.03711 C:103.00919\n");
    struct Case {
        const char *szNew;
        std::vector<std::string> vExpected;
    };
    // The first case changes database_file and aa_table and expects no difference; the others drop
    // both keys, which is not reported either. Masses are compared letter by letter: A stays at
    // 71.03711 and is left out, while C is listed with its old and new value. A key found only in
    // the new settings shows "(none)" as its old value. The vectors are compared in order, so
    // enzyme_cleave must come before aa_masses.
    const Case vCases[] = {
        {"database_file = b.fasta\nenzyme = Trypsin\nenzyme_cleave = KR\naa_table = /y/aa.ini\n"
         "aa_masses = A:71.03711 C:103.00919\n",
         {}},
        {"enzyme = Trypsin\nenzyme_cleave = DE\naa_masses = A:71.03711 C:160.03065\n",
         {"enzyme_cleave: KR -> DE", "aa_masses: C:103.00919 -> C:160.03065"}},
        {"enzyme = Trypsin\nenzyme_cleave = KR\naa_masses = A:71.03711 C:103.00919\nskip_x = yes\n",
         {"skip_x: (none) -> yes"}},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szNew);
        EXPECT_EQ(old.Differences(CIndexSettings::Parse(c.szNew)), c.vExpected);
    }
}
