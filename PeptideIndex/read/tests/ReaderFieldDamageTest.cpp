// A valid index damaged one field at a time: every meta head field, every item
// field, each records file cut and extended, and protein-list offsets. Both
// readers must then fail clearly (a std::runtime_error) or answer exactly as on
// the undamaged index; a different answer given with success is the fault.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/format/MetaHead.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace PeptideIndex;
using namespace suitetest;

namespace {

// Prefix of the index's file names: META, the damage test's strStem and the hard-coded dat names
// all start with it, so they must be changed together with the "Trypsin" and mono arguments given
// to Load.
const std::string DB = "db";
const std::string META = "db.Trypsin.mono.meta";

// Shared peptides (PEPTIDEK, SAMPLER, GGWK, LVNELTEFAK...) give lists of several proteins.
const char *const FASTA = ">P0\nMPEPTIDEKSAMPLERGGWK\n>P1\nSAMPLEREPTIDEPKAGGGKLLMR\n>P2\nPEPTIDEKLVNELTEFAKTCVADESHAGCEK\n"
                          ">P3\nGGWKSAMPLERLVNELTEFAK\n>P4\nMKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFK\n"
                          ">P5\nMVHLTPEEKSAVTALWGKVNVDEVGGEALGRLLVVYPWTQRFFESFGDLSTPDAVMGNPK\n";

// What both readers answer, one entry per question; "failed" for a clear failure.
struct CAnswers {
    // Answers are compared by position: entry i is peptide i while i is below the peptide count,
    // then come the lookups in LookupMasses() order. Stays empty when Open failed.
    std::vector<std::string> vstr;
    bool operator==(const CAnswers &o) const { return vstr == o.vstr; }
};

// Fixed list of 77 masses: four edge values and 73 steps from 300 to 2964 Da. At the multiplier of
// 100000 that the readers demand, 42950 is the first whole mass whose scaled value (4295000000) no
// longer fits 32 bits; 42949 still does.
const std::vector<uint32_t> &LookupMasses()
{
    static const std::vector<uint32_t> v = [] {
        std::vector<uint32_t> vt = {0, 1, 42950, 0xFFFFFFFFu};
        for (uint32_t m = 300; m <= 3000; m += 37)
            vt.push_back(m);
        return vt;
    }();
    return v;
}

// Every peptide with its list, then every lookup; each question on its own,
// so one failing does not hide the answers after it.
CAnswers Ask(PeptideFileType eType, const std::string &strDir, uint32_t tPeptides)
{
    CAnswers ans;
    std::unique_ptr<CRandomPeptideReader> p(CPeptideRandomReaderFactory().GetPeptideReader(eType));
    // Turns a std::runtime_error into the entry "failed", so the later entries keep their
    // positions. An exception of another type is not caught here and fails the test.
    auto fnAsk = [&](const std::function<std::string()> &fn) {
        try {
            ans.vstr.push_back(fn());
        } catch (const std::runtime_error &) {
            ans.vstr.push_back("failed");
        }
    };
    try {
        p->Open(strDir, META, false, ProteinIndex::Protein_Random_Index_Memory, false);
    } catch (const std::runtime_error &) {
        // The caller's loop over the entries then has nothing to compare, so a refused Open passes
        // as a clear failure. For the undamaged index the size check on the answers catches it.
        return ans; // nothing answered
    }
    for (uint32_t id = 0; id < tPeptides; ++id) {
        // Peptide and list form one question: if the list cannot be read, the whole entry becomes
        // "failed", though the peptide itself was read. A false return gives "refused", which
        // counts as an answer and must therefore match the undamaged one.
        fnAsk([&] {
            _PEP_SQ_EX st;
            if (!p->GetByID(st, id))
                return std::string("refused");
            // The list offset is a handle: it is judged by the list it leads to.
            std::string str = st.strSQ + " " + std::to_string(st.dfMass) + " " + std::to_string(st.cMiss) + " dat " +
                              std::to_string(st.cDatNum) + " list";
            std::vector<uint32_t> vt;
            p->GetProIDByPos(st.cDatNum, st.tInvertedFilesPos, vt);
            for (uint32_t t : vt)
                str += " " + std::to_string(t);
            return str;
        });
    }
    // Asked on the same reader after the peptide reads, so a failure in those must not lead to
    // wrong lookup answers either.
    for (uint32_t tMass : LookupMasses())
        fnAsk([&] { return std::to_string(p->GetIDByMass(tMass)); });
    p->Close();
    return ans;
}

// One damage: a file of the index and what is done to its bytes.
struct CDamage {
    std::string strName;
    std::string strFile;
    // Receives the whole file content and may change its length. It runs long after the damage was
    // listed, so it must hold its values by copy.
    std::function<void(std::string &)> fnEdit;
};

// Neither helper checks bounds: the four bytes from tAt on must lie inside the string.
uint32_t GetU32(const std::string &str, size_t tAt) { return GetU32LE(reinterpret_cast<const unsigned char *>(&str[tAt])); }
void PutU32(std::string &str, size_t tAt, uint32_t t) { PutU32LE(reinterpret_cast<unsigned char *>(&str[tAt]), t); }

// The u32 at tAt replaced by each of: one more, one less, 0, all ones.
void AddU32Damages(std::vector<CDamage> &v, const std::string &strName, const std::string &strFile, size_t tAt)
{
    const struct {
        const char *szWhat;
        std::function<uint32_t(uint32_t)> fn;
    } aValues[] = {{"+1", [](uint32_t t) { return t + 1; }},
                   {"-1", [](uint32_t t) { return t - 1; }},
                   {"=0", [](uint32_t) { return 0u; }},
                   {"=0xFFFFFFFF", [](uint32_t) { return 0xFFFFFFFFu; }}};
    for (const auto &value : aValues)
        v.push_back({strName + " " + value.szWhat, strFile, [tAt, fn = value.fn](std::string &s) { PutU32(s, tAt, fn(GetU32(s, tAt))); }});
}

// Builds one index for all tests of the suite. The tests damage copies of its folder and leave
// this one untouched, because it also supplies the right answers.
class ReaderFieldDamage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pIndex = std::make_unique<CScratchDir>(CScratchDir::ECwd::Keep, "ReaderFieldDamageIndex");
        const std::string strDir = s_pIndex->Dir();
        // The database lies in the same folder as the index, so copying the folder gives each case
        // a complete set of files.
        WriteFile(strDir + DB + ".fasta", FASTA);
        CScratchDir logs(CScratchDir::ECwd::Enter, "ReaderFieldDamageLogs"); // the builder's step log
        // Declared before creater, which is handed a pointer to it, so that it is destroyed after
        // creater.
        CPepFilter filter;
        filter.SetMaxMissedClvg(2);
        CPeptide2ProDatCreater creater;
        creater.SetFilter(&filter);
        creater.SetMaxMemorySize(400); // several ranges
        // Keeps the builder's progress output out of the test log; the captured text is dropped.
        // GoogleTest allows one stdout capture at a time, so this one must end before another
        // starts.
        testing::internal::CaptureStdout();
        creater.Load(strDir.c_str(), DB.c_str(), "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
        creater.WritePepMassIndexs(0, 0);
        testing::internal::GetCapturedStdout();
    }
    static void TearDownTestSuite() { s_pIndex.reset(); }

    static std::unique_ptr<CScratchDir> s_pIndex;
};

std::unique_ptr<CScratchDir> ReaderFieldDamage::s_pIndex;

// Lists the damages first, then takes the right answers from the undamaged index, then applies
// each damage to a fresh copy and asks both readers the same questions.
TEST_F(ReaderFieldDamage, EveryFieldFailsClearlyOrKeepsTheAnswers)
{
    const std::string strSource = s_pIndex->Dir();
    const std::string strMeta = ReadFile(strSource + META);
    _META_HEAD stHead;
    ASSERT_TRUE(DecodeMetaHead(reinterpret_cast<const unsigned char *>(strMeta.data()), stHead));
    const uint32_t tPeptides = stHead.tUniquePepSQNum;
    // The fixture must be worth damaging: several ranges, a sample of several
    // masses, lists of several proteins.
    ASSERT_GE(stHead.tIdxNum, 3);
    // Lookups sample every 32nd mass, so at least 33 peptides are needed for a second sample.
    ASSERT_GT(tPeptides, 32u);

    std::vector<CDamage> vDamages;
    const char *const aszHead[] = {"tOffset",         "tMultiplier", "tPepSQNum",  "tUniquePepSQNum", "tUniqueMassNum",
                                   "tMinMass",        "tMaxMass",    "tMinLength", "tMaxLength"};
    // The nine fields are consecutive u32 values from offset 0, so aszHead must keep their stored
    // order: i = 3 is tUniquePepSQNum at offset 12. The database name follows at 36.
    for (size_t i = 0; i < 9; ++i)
        AddU32Damages(vDamages, std::string("head ") + aszHead[i], META, 4 * i);
    // Overwrites the name and its ending zero in place, so the file keeps its length and later
    // fields their offsets. Bytes of a longer old name stay behind the zero: "Other" over
    // "Trypsin" leaves an "n" there. The empty name writes just the zero.
    auto fnName = [](size_t tAt, const std::string &strName) {
        return [tAt, strName](std::string &s) { s.replace(tAt, strName.size() + 1, strName + '\0'); };
    };
    for (const char *sz : {"../db", "sub/db", "..", "/tmp/db", "other", ""})
        vDamages.push_back({std::string("head cDBName = \"") + sz + "\"", META, fnName(36, sz)});
    vDamages.push_back({"head cEnzyme = \"Other\"", META, fnName(36 + META_NAME_SIZE, "Other")});
    const char *const aszFlags[] = {"tIdxNum", "tMissCleaveSites", "bMono", "bPep2Pro"};
    for (size_t i = 0; i < 4; ++i)
        for (int nDelta : {1, -1, 0x80})
            vDamages.push_back({std::string("head ") + aszFlags[i] + " " + std::to_string(nDelta), META,
                                [i, nDelta](std::string &s) { s[554 + i] = static_cast<char>(s[554 + i] + nDelta); }});
    const char *const aszItem[] = {"tPepSQNum", "tUniquePepSQNum", "tUniqueMassNum", "tMinMass", "tMaxMass"};
    // Items start at 558 and take 20 bytes, five u32 values each: tMaxMass of item 1 is at 558 +
    // 20 + 16 = 594.
    for (size_t j = 0; j < stHead.tIdxNum; ++j)
        for (size_t i = 0; i < 5; ++i)
            AddU32Damages(vDamages, "item " + std::to_string(j) + " " + aszItem[i], META, 558 + 20 * j + 4 * i);
    const std::string strStem = "db.Trypsin.mono.";
    for (size_t j = 0; j < stHead.tIdxNum; ++j) {
        const std::string strDat = strStem + std::to_string(j) + ".pep.ex.dat";
        // One byte breaks the 19-byte record grid. A whole record leaves the size divisible by 19,
        // so that damage shows only against the record count in the meta item.
        for (long nDelta : {-1L, -19L, 1L, 19L})
            vDamages.push_back({strDat + (nDelta < 0 ? " cut by " : " extended by ") + std::to_string(std::labs(nDelta)),
                                strDat, [nDelta](std::string &s) { s.resize(s.size() + nDelta, '\0'); }});
    }
    // List offsets of the first records of dat 0: moved inside a list, onto the
    // neighbouring lists, to the file's end and beyond.
    const std::string strDat0 = strStem + "0.pep.ex.dat", strList0 = strStem + "0.pep2pro.dat";
    const std::string strRecords = ReadFile(strSource + strDat0);
    const uint32_t tListSize = static_cast<uint32_t>(ReadFile(strSource + strList0).size());
    // A record holds its list offset at byte 12, so tAt is 12, 31 and 50. The next list of record
    // 2 is read from record 3, so dat 0 needs at least four records.
    for (size_t k = 0; k < 3; ++k) {
        const size_t tAt = 19 * k + 12;
        const uint32_t tOwn = GetU32(strRecords, tAt);
        // "+4" makes the first protein number read as the count, "+1" starts inside the count, and
        // "file end" points just behind the last byte, where no count follows.
        std::vector<std::pair<std::string, uint32_t>> vOffsets = {{"+4", tOwn + 4}, {"+1", tOwn + 1},
                                                                  {"file end", tListSize}, {"0xFFFFFFFF", 0xFFFFFFFFu}};
        if (k > 0)
            vOffsets.push_back({"the previous list", GetU32(strRecords, tAt - 19)});
        vOffsets.push_back({"the next list", GetU32(strRecords, tAt + 19)});
        for (const auto &offset : vOffsets)
            vDamages.push_back({"record " + std::to_string(k) + " list offset " + offset.first, strDat0,
                                [tAt, t = offset.second](std::string &s) { PutU32(s, tAt, t); }});
    }
    // An offset moved onto a shorter list that is still all true (its proteins
    // hold the peptide, its own among them) answers too few proteins.
    size_t tSubsets = 0;
    for (size_t j = 0; j < stHead.tIdxNum; ++j) {
        const std::string strDat = strStem + std::to_string(j) + ".pep.ex.dat";
        const std::string strRecs = ReadFile(strSource + strDat);
        const std::string strLists = ReadFile(strSource + strStem + std::to_string(j) + ".pep2pro.dat");
        // Reads a list straight from the undamaged file, without the readers: a u32 count, then
        // that many u32 protein numbers.
        auto fnList = [&](size_t k) {
            const uint32_t tAt = GetU32(strRecs, 19 * k + 12);
            std::vector<uint32_t> vt(GetU32(strLists, tAt));
            for (size_t i = 0; i < vt.size(); ++i)
                vt[i] = GetU32(strLists, tAt + 4 + 4 * i);
            return vt;
        };
        const size_t tNum = strRecs.size() / 19;
        for (size_t k = 0; k < tNum; ++k) {
            const std::vector<uint32_t> vtOwn = fnList(k);
            for (size_t m = 0; m < tNum; ++m) {
                const std::vector<uint32_t> vtOther = fnList(m);
                // std::includes needs both lists ascending, as the index stores them. For a record
                // of protein 0 with the list {0, 3}, the list {0} qualifies, while {3} lacks the
                // record's own protein (byte 8). The strict size test also rules out the record's
                // own list.
                if (vtOther.size() < vtOwn.size() && std::includes(vtOwn.begin(), vtOwn.end(), vtOther.begin(), vtOther.end()) &&
                    std::count(vtOther.begin(), vtOther.end(), GetU32(strRecs, 19 * k + 8))) {
                    vDamages.push_back({strDat + " record " + std::to_string(k) + " list offset onto the shorter list of " +
                                            std::to_string(m),
                                        strDat, [k, t = GetU32(strRecs, 19 * m + 12)](std::string &s) { PutU32(s, 19 * k + 12, t); }});
                    ++tSubsets;
                    // One shorter list per record is enough.
                    break;
                }
            }
        }
    }
    // Without this check, a changed FASTA that yields no such pair would silently drop the case.
    ASSERT_GT(tSubsets, 0u);

    // The disk reader's answers serve as the reference once they are complete and free of
    // failures, and the mapped reader must give the same ones. Otherwise the comparisons below
    // would prove nothing.
    const CAnswers right = Ask(Peptide_FileType_Index_Disk, strSource, tPeptides);
    ASSERT_EQ(right.vstr.size(), tPeptides + LookupMasses().size());
    ASSERT_EQ(std::count(right.vstr.begin(), right.vstr.end(), "failed"), 0);
    ASSERT_EQ(Ask(Peptide_FileType_Index_Map, strSource, tPeptides), right);

    for (const CDamage &damage : vDamages) {
        SCOPED_TRACE(damage.strName);
        CScratchDir dir(CScratchDir::ECwd::Keep, "ReaderFieldDamageCase");
        std::filesystem::copy(s_pIndex->FsPath(), dir.FsPath(), std::filesystem::copy_options::recursive);
        std::string strBytes = ReadFile(dir.Dir() + damage.strFile);
        damage.fnEdit(strBytes);
        WriteFile(dir.Dir() + damage.strFile, strBytes);
        COutputCapture err(COutputCapture::EStream::Err); // the failure texts
        for (PeptideFileType eType : {Peptide_FileType_Index_Disk, Peptide_FileType_Index_Map}) {
            const CAnswers damaged = Ask(eType, dir.Dir(), tPeptides);
            // Runs over the damaged answers, not the right ones, since they are empty after a
            // refused Open.
            for (size_t i = 0; i < damaged.vstr.size(); ++i) {
                if (damaged.vstr[i] != "failed") {
                    EXPECT_EQ(damaged.vstr[i], right.vstr[i])
                        << (eType == Peptide_FileType_Index_Map ? "mapped" : "disk") << " reader, question " << i;
                }
            }
        }
    }
}

} // namespace

namespace {

// The search goes on behind the inserted text, so a replacement containing strFrom is not replaced
// again. strFrom must not be empty, as it would match at every position and the loop would not
// end.
std::string Replaced(std::string str, const std::string &strFrom, const std::string &strTo)
{
    for (size_t t = str.find(strFrom); t != std::string::npos; t = str.find(strFrom, t + strTo.size()))
        str.replace(t, strFrom.size(), strTo);
    return str;
}

} // namespace

// Open's refusals: the same text from both readers (class name aside), on the
// error stream only, naming what is wrong.
TEST_F(ReaderFieldDamage, BothReadersRefuseOpenWithTheSameText)
{
    const std::string strDat1 = "db.Trypsin.mono.1.pep.ex.dat";
    const struct {
        const char *szName;
        // Works on the folder rather than on a file's bytes, so that a case can also remove or
        // resize files.
        std::function<void(const std::string &)> fnDamage; // on the index folder
        // A part of the message that must occur in it; {DIR} stands for the case's scratch folder,
        // whose path is known only when the case runs.
        std::string strExpect;
    } aCases[] = {
        {"records file missing", [&](const std::string &d) { std::filesystem::remove(d + strDat1); },
         "Open() Cannot open file!\n\t\t  strFileName = {DIR}" + strDat1 + "\n"},
        {"records file one byte short",
         [&](const std::string &d) { std::filesystem::resize_file(d + strDat1, std::filesystem::file_size(d + strDat1) - 1); },
         "Open() Records file size does not match its meta item!\n\t\t  strFileName = {DIR}" + strDat1},
        {"database name leaving the folder",
         [](const std::string &d) {
             std::string s = ReadFile(d + META);
             // The explicit length 6 keeps the ending zero, which a std::string made from the bare
             // literal would lose.
             s.replace(36, 6, std::string("../db\0", 6));
             WriteFile(d + META, s);
         },
         "CheckConsistency() Database name leaves the work directory!\n\t\t  cDBName = ../db\n"},
        {"multiplier 0",
         [](const std::string &d) {
             std::string s = ReadFile(d + META);
             PutU32(s, 4, 0);
             WriteFile(d + META, s);
         },
         "CheckForReading() Mass multiplier is not 100000!\n\t\t  tMultiplier = 0\n"},
        {"head count one above the items' sum",
         [](const std::string &d) {
             std::string s = ReadFile(d + META);
             // The items stay as they are, so only the head disagrees with their sum.
             PutU32(s, 12, GetU32(s, 12) + 1);
             WriteFile(d + META, s);
         },
         "CheckConsistency() Head count differs from the items' sum!\n\t\t  strField = tUniquePepSQNum\n"},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.szName);
        CScratchDir dir(CScratchDir::ECwd::Keep, "ReaderFieldDamageOpen");
        std::filesystem::copy(s_pIndex->FsPath(), dir.FsPath(), std::filesystem::copy_options::recursive);
        c.fnDamage(dir.Dir());
        std::vector<std::string> vTexts;
        for (PeptideFileType eType : {Peptide_FileType_Index_Disk, Peptide_FileType_Index_Map}) {
            std::unique_ptr<CRandomPeptideReader> p(CPeptideRandomReaderFactory().GetPeptideReader(eType));
            CFailure failure;
            // The failure is caught inside the captured call, so the output up to the throw can
            // still be checked.
            const std::string strOut = StdoutOf([&] {
                failure = CatchFailure([&] { p->Open(dir.Dir(), META, false, ProteinIndex::Protein_Random_Index_Memory, false); });
            });
            EXPECT_EQ(strOut, "");
            ASSERT_TRUE(failure.bThrown);
            EXPECT_NE(failure.strErr.find(failure.strWhat), std::string::npos) << failure.strErr;
            const std::string strClass = eType == Peptide_FileType_Index_Map ? "CMMapPeptideDatReader" : "CDiskPeptideDatReader";
            // The two classes put their own names into the text; with one common name in their
            // place the messages can be compared whole.
            const std::string strWhat = Replaced(failure.strWhat, strClass, "CReader");
            EXPECT_NE(strWhat.find(Replaced(c.strExpect, "{DIR}", dir.Dir())), std::string::npos) << strWhat;
            vTexts.push_back(strWhat);
        }
        // Both entries exist here, because ASSERT_TRUE leaves the test as soon as one Open
        // succeeds.
        EXPECT_EQ(vTexts[0], vTexts[1]);
    }
}

// A records file cut after Open (the sizes Open checked no longer hold): a
// lookup that reads past the cut fails, and so does the same lookup asked
// again; one that reads only whole records gives the uncut index's answer.
TEST_F(ReaderFieldDamage, RecordsCutAfterOpenFailLookupsReadingTheCut)
{
    for (PeptideFileType eType : {Peptide_FileType_Index_Disk, Peptide_FileType_Index_Map}) {
        SCOPED_TRACE(eType == Peptide_FileType_Index_Map ? "mapped reader" : "disk reader");
        CScratchDir dir(CScratchDir::ECwd::Keep, "ReaderFieldDamageCut");
        std::filesystem::copy(s_pIndex->FsPath(), dir.FsPath(), std::filesystem::copy_options::recursive);
        std::unique_ptr<CRandomPeptideReader> pRight(CPeptideRandomReaderFactory().GetPeptideReader(eType));
        pRight->Open(s_pIndex->Dir(), META, false, ProteinIndex::Protein_Random_Index_Memory, false);
        std::unique_ptr<CRandomPeptideReader> p(CPeptideRandomReaderFactory().GetPeptideReader(eType));
        // Must come before the cut: Open compares file sizes with the meta items and would refuse
        // the shortened file.
        p->Open(dir.Dir(), META, false, ProteinIndex::Protein_Random_Index_Memory, false);
        const std::string strDat1 = dir.Dir() + "db.Trypsin.mono.1.pep.ex.dat";
        // Half the size is rounded down to a byte, not to a record, so the file may end inside
        // one.
        std::filesystem::resize_file(strDat1, std::filesystem::file_size(strDat1) / 2);
        std::set<uint32_t> setFailed;
        for (int nRound = 0; nRound < 2; ++nRound) {
            for (uint32_t tMass : LookupMasses()) {
                SCOPED_TRACE(tMass);
                uint32_t tID = 0;
                if (CatchFailure([&] { tID = p->GetIDByMass(tMass); }).bThrown) {
                    // Round 0 notes which masses fail and round 1 asks them again, so a reader
                    // that kept a partly read sample after a failure would be caught answering. A
                    // mass that answered first and fails in round 1 is accepted.
                    if (nRound == 0)
                        setFailed.insert(tMass);
                    continue;
                }
                EXPECT_EQ(setFailed.count(tMass), 0u) << "answered when asked again";
                EXPECT_EQ(tID, pRight->GetIDByMass(tMass));
            }
        }
        // Makes sure that at least one lookup reached the cut.
        EXPECT_FALSE(setFailed.empty());
    }
}
