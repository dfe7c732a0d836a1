// Damaged index files found by fuzzing the peptide readers, each kept as the
// edit it made to the fuzzers' fixture index (testdata/tiny_index: tiny.fasta of six
// proteins, an extended index of 43 peptides in seven dat files and a
// peptide-only one). For both readers
// every case must end in a clear failure (a std::runtime_error) before any
// peptide, protein list or identifier is answered from the damaged bytes.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace PeptideIndex;
using namespace suitetest;

namespace {

const std::string META = "tiny.Trypsin.mono.meta";
const std::string EX_DAT0 = "ex/tiny.Trypsin.mono.0.pep.ex.dat";
const std::string EX_LIST0 = "ex/tiny.Trypsin.mono.0.pep2pro.dat";
const std::string PEP_DAT0 = "pep/tiny.Trypsin.mono.0.pep.dat";

// Byte offsets of the fields the cases damage.
constexpr size_t HEAD_MULTIPLIER = 4, HEAD_UNIQUE = 12, HEAD_DBNAME = 36, HEAD_IDXNUM = 554, ITEM0 = 558;
constexpr size_t REC_MASS = 0, REC_POS = 4, REC_PROID = 8, REC_LISTPOS = 12, REC_LEN = 16, REC_DATNUM = 18;

std::string U32(uint32_t t)
{
    std::string s(4, '\0');
    PutU32LE(reinterpret_cast<unsigned char *>(&s[0]), t);
    return s;
}

// Bytes written at an offset of a fixture file, or the file cut or extended.
struct CEdit {
    std::string strFile; // "ex/..." or "pep/..."
    size_t tOffset;
    std::string strBytes;
    long long llSize = -1; // new size before writing; -1 keeps it
};

// What must fail: Open; or the peptide tSQID; or its protein list; or every mass lookup.
enum class EProbe { Open, Peptide, List, Lookup };

struct CCase {
    const char *szName;
    std::vector<CEdit> vEdits;
    EProbe eProbe;
    uint32_t tSQID = 0;
    bool bSQEX = false;
    // EProbe::Lookup: the masses asked (every one must fail).
    std::vector<uint32_t> vtMasses = {400, 800, 900, 1200, 3000};
};

void Apply(const std::string &strDir, const CEdit &edit)
{
    std::string strData = ReadFile(strDir + edit.strFile);
    if (edit.llSize >= 0)
        strData.resize(static_cast<size_t>(edit.llSize));
    if (strData.size() < edit.tOffset + edit.strBytes.size())
        strData.resize(edit.tOffset + edit.strBytes.size());
    strData.replace(edit.tOffset, edit.strBytes.size(), edit.strBytes);
    WriteFile(strDir + edit.strFile, strData);
}

// Runs one case on one reader; returns what was answered from damaged bytes, empty when it failed clearly.
std::string Answered(const CCase &c, PeptideFileType eType)
{
    CScratchDir dir;
    const std::filesystem::path fixture = std::string(SUITE_TESTDATA_DIR) + "/tiny_index";
    std::filesystem::copy(fixture, dir.FsPath(), std::filesystem::copy_options::recursive);
    // Where a database name starting with "../" would find a database.
    std::filesystem::copy_file(fixture / "ex" / "tiny.fasta", dir.FsPath() / "tiny.fasta");
    for (const CEdit &edit : c.vEdits)
        Apply(dir.Dir(), edit);
    const bool bPeptideOnly = c.vEdits.front().strFile.rfind("pep/", 0) == 0;
    std::unique_ptr<CRandomPeptideReader> pReader(CPeptideRandomReaderFactory().GetPeptideReader(eType));
    std::string strAnswer;
    const CFailure failure = CatchFailure([&] {
        pReader->Open(dir.Dir() + (bPeptideOnly ? "pep/" : "ex/"), META, false, ProteinIndex::Protein_Random_Index_Memory,
                      c.bSQEX);
        strAnswer = "Open succeeded";
        if (c.eProbe == EProbe::Lookup) {
            // Each lookup on its own: one failing must not leave later ones answering.
            for (uint32_t tMass : c.vtMasses) {
                try {
                    strAnswer += ", GetIDByMass(" + std::to_string(tMass) + ") = " + std::to_string(pReader->GetIDByMass(tMass));
                } catch (const std::runtime_error &) {
                    strAnswer += ", GetIDByMass(" + std::to_string(tMass) + ") failed";
                }
            }
            if (strAnswer.find(") = ") == std::string::npos)
                strAnswer.clear();
            return;
        }
        if (c.eProbe == EProbe::Open)
            return;
        if (bPeptideOnly) {
            _PEP_SQ stPep;
            pReader->GetByID(stPep, c.tSQID);
            strAnswer += ", peptide " + stPep.strSQ + " of mass " + std::to_string(stPep.dfMass);
            return;
        }
        _PEP_SQ_EX stPep;
        pReader->GetByID(stPep, c.tSQID);
        strAnswer += ", peptide " + stPep.strSQ + " of mass " + std::to_string(stPep.dfMass);
        if (c.eProbe == EProbe::List) {
            std::vector<uint32_t> vtPro;
            pReader->GetProIDByPos(stPep.cDatNum, stPep.tInvertedFilesPos, vtPro);
            strAnswer += ", proteins " + ::testing::PrintToString(vtPro);
        }
    });
    return failure.bThrown && c.eProbe != EProbe::Lookup ? "" : strAnswer;
}

void ExpectClearFailures(const std::vector<CCase> &vCases)
{
    for (PeptideFileType eType : {Peptide_FileType_Index_Disk, Peptide_FileType_Index_Map}) {
        for (const CCase &c : vCases) {
            SCOPED_TRACE(std::string(c.szName) + (c.bSQEX ? ", extended form" : "") +
                         (eType == Peptide_FileType_Index_Map ? " (mapped reader)" : " (disk reader)"));
            EXPECT_EQ(Answered(c, eType), "");
        }
    }
}

} // namespace

// Meta files whose fields disagree with each other or with the files: Open must fail.
TEST(ReaderDamageFuzz, InconsistentMetaFailsOpen)
{
    const std::string EX_META = "ex/" + META;
    ExpectClearFailures({
        // The fuzzer's head: 4278190101 identifiers over items holding 43; the disk
        // reader's first GetIDByMass then reserved 16 GiB.
        {"huge unique-peptide count", {{EX_META, HEAD_UNIQUE, U32(0xFF000015)}}, EProbe::Open},
        {"head count one above the items' sum", {{EX_META, HEAD_UNIQUE, U32(44)}}, EProbe::Open},
        {"multiplier 0 (infinite masses)", {{EX_META, HEAD_MULTIPLIER, U32(0)}}, EProbe::Open},
        {"database name leaving the work folder", {{EX_META, HEAD_DBNAME, std::string("../tiny\0", 8)}}, EProbe::Open},
        // Item 0 says 6 records, its file holds 7 (head count lowered to match the items).
        {"records file longer than its item", {{EX_META, ITEM0 + 4, U32(6)}, {EX_META, HEAD_UNIQUE, U32(42)}}, EProbe::Open},
        // An eighth dat file that does not exist: the disk reader failed at Open, the
        // mapped one only when a read reached it (with "handle invalid" on stdout).
        // The differential fuzzer's meta file: no ranges and no peptides, so
        // the index opened as an empty one beside its records files.
        {"peptide-only: no dat files counted",
         {{"pep/" + META, 8, U32(0) + U32(0) + U32(0)}, {"pep/" + META, HEAD_IDXNUM, std::string(1, '\0'), 558}},
         EProbe::Open},
        {"peptide-only: no dat files counted, extended records named",
         {{"pep/" + META, 8, U32(0) + U32(0) + U32(0)}, {"pep/" + META, HEAD_IDXNUM, std::string("\0\0\0\2", 4), 558}},
         EProbe::Open},
        {"dat file missing",
         {{EX_META, HEAD_IDXNUM, std::string(1, '\x08')},
          {EX_META, ITEM0 + 7 * 20, U32(1) + U32(1) + U32(1) + U32(1000000000) + U32(1100000000)},
          {EX_META, HEAD_UNIQUE, U32(44)}},
         EProbe::Open},
    });
}

// A records file cut short (the fuzzer's input: a dat file cut to one byte). Lookups
// sample every 32nd mass; with identifier 32 (dat 4, record 6) cut off, the mapped
// reader's first lookup failed while sampling, later ones answered from the part sampled.
TEST(ReaderDamageFuzz, RecordsCutShortNeverAnswerLookups)
{
    ExpectClearFailures({
        {"records file 4 cut to one byte", {{"ex/tiny.Trypsin.mono.4.pep.ex.dat", 0, "", 1}}, EProbe::Lookup},
        {"records file 4 cut after record 5", {{"ex/tiny.Trypsin.mono.4.pep.ex.dat", 0, "", 6 * 19}}, EProbe::Lookup},
        {"records file 0 cut inside its last record", {{EX_DAT0, 0, "", 6 * 19 + 5}}, EProbe::Lookup},
    });
}

// Records whose fields do not describe a peptide of the database (fixture record
// 0 of dat 0 is GGWK: position 24 in protein 0, list at 0 naming proteins 0 and 3).
TEST(ReaderDamageFuzz, DamagedRecordsFail)
{
    std::vector<CCase> vCases;
    for (bool bSQEX : {false, true}) {
        const std::vector<CCase> vEx = {
            {"protein number beyond the database", {{EX_DAT0, REC_PROID, U32(6)}}, EProbe::Peptide, 0, bSQEX},
            {"position shifted into protein 1", {{EX_DAT0, REC_POS, U32(40)}}, EProbe::Peptide, 0, bSQEX},
            {"length 0", {{EX_DAT0, REC_LEN, std::string(1, '\0')}}, EProbe::Peptide, 0, bSQEX},
            {"runs past its protein into the gap", {{EX_DAT0, REC_LEN, std::string(1, '\5')}}, EProbe::Peptide, 0, bSQEX},
            {"dat number of no range", {{EX_DAT0, REC_DATNUM, std::string(1, '\7')}}, EProbe::Peptide, 0, bSQEX},
            {"dat number of another range", {{EX_DAT0, REC_DATNUM, std::string(1, '\1')}}, EProbe::Peptide, 0, bSQEX},
            // Peptide-only records: 10 bytes (mass, position, length, missed cleavages).
            {"peptide-only: length 0", {{PEP_DAT0, 8, std::string(1, '\0')}}, EProbe::Peptide, 0, bSQEX},
            {"peptide-only: runs past its protein into the gap", {{PEP_DAT0, 8, std::string(1, '\6')}}, EProbe::Peptide, 0, bSQEX},
        };
        vCases.insert(vCases.end(), vEx.begin(), vEx.end());
    }
    ExpectClearFailures(vCases);
}

// Records the differential fuzzer answered from: a stored mass or a missed-cleavage
// count the residues do not bear out (the fixture records its residue masses and
// limits: GGWK weighs 428.21719 Da, missed cleavages at most 1, and 3 in the
// peptide-only index).
TEST(ReaderDamageFuzz, RecordsTheResiduesDoNotBearOutFail)
{
    std::vector<CCase> vCases;
    for (bool bSQEX : {false, true}) {
        const std::vector<CCase> vEx = {
            {"stored mass 2 Da above the residues'", {{EX_DAT0, REC_MASS, U32(42821719 + 200000)}}, EProbe::Peptide, 0, bSQEX},
            // Below the 0.002 Da once allowed, above the recorded masses' rounding.
            {"stored mass 0.0001 Da above the residues'", {{EX_DAT0, REC_MASS, U32(42821719 + 10)}}, EProbe::Peptide, 0, bSQEX},
            {"missed cleavages above the limit", {{EX_DAT0, 17, std::string(1, '\2')}}, EProbe::Peptide, 0, bSQEX},
            {"missed cleavages with the unique mark", {{EX_DAT0, 17, std::string(1, '\x80')}}, EProbe::Peptide, 0, bSQEX},
            {"peptide-only: missed cleavages above the limit", {{PEP_DAT0, 9, std::string(1, '\x84')}}, EProbe::Peptide, 0, bSQEX},
        };
        vCases.insert(vCases.end(), vEx.begin(), vEx.end());
    }
    ExpectClearFailures(vCases);
}

// Records out of mass order: lookups whose bisection or window reads them
// must fail rather than bisect them, and peptides must not be read from them
// or beside them (the fuzzer's record 3 read as another peptide, a valid one,
// of the same file). Lookups of 800-1200 Da read the first 32 records; 400 and
// 3000 Da read none of the damaged ones.
TEST(ReaderDamageFuzz, RecordsOutOfMassOrderFail)
{
    const std::string strFixture = std::string(SUITE_TESTDATA_DIR) + "/tiny_index/";
    const std::string strFirst = ReadFile(strFixture + EX_DAT0).substr(0, 19);
    const std::string strPepLast = ReadFile(strFixture + PEP_DAT0).substr(40, 10);
    const std::vector<uint32_t> vtReading = {800, 900, 1200};
    std::vector<CCase> vCases;
    for (EProbe eProbe : {EProbe::Lookup, EProbe::Peptide}) {
        vCases.push_back({"record 0 of dat 0 copied over record 2 (masses 428, 459, 428, 513 Da)",
                          {{EX_DAT0, 2 * 19, strFirst}}, eProbe, 2, false, vtReading});
        vCases.push_back({"first mass above the second", {{EX_DAT0, REC_MASS, U32(60000000)}}, eProbe, 1, false, vtReading});
    }
    vCases.push_back({"peptide-only: record 4 copied over record 0", {{PEP_DAT0, 0, strPepLast}}, EProbe::Peptide, 0});
    ExpectClearFailures(vCases);
}

// Protein lists that are not a sorted, non-empty list of proteins holding the peptide.
TEST(ReaderDamageFuzz, DamagedProteinListsFail)
{
    ExpectClearFailures({
        {"empty list", {{EX_LIST0, 0, U32(0)}}, EProbe::List},
        {"protein beyond the database", {{EX_LIST0, 4, U32(0) + U32(9)}}, EProbe::List},
        {"not ascending", {{EX_LIST0, 4, U32(3) + U32(0)}}, EProbe::List},
        {"repeated protein", {{EX_LIST0, 4, U32(0) + U32(0)}}, EProbe::List},
        {"protein without the peptide", {{EX_LIST0, 4, U32(0) + U32(1)}}, EProbe::List},
        // The record's list offset moved 4 bytes on: protein 0 is read as the count.
        {"offset into the middle of a list", {{EX_DAT0, REC_LISTPOS, U32(4)}}, EProbe::List},
    });
}
