/*
 * Checks peptide index readers by writing small indexes to scratch directories and comparing what
 * a disk reader and a memory-mapped reader give back with expectations noted down while writing.
 * An index source returns an SWritten, whose vExpect is indexed by peptide identifier and runs on
 * across the dat files. The tests open a reader on that directory and meta name, then compare
 * records, sequences, protein lists and mass lookups with it. Parameterised suites put both reader
 * kinds through the same bodies, and some tests damage, cut, rename or remove files to pin the
 * exact failure text. An index has to be fully written before a reader opens it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <peptideindex/read/DiskpeptideDatReader.h>
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/read/MMapPeptideDatReader.h>
#include <peptideindex/builder/MetaCreater.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/testsupport/IndexFiles.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>
#include <peptideindex/testsupport/ScratchDir.h>

using namespace PeptideIndex;
namespace fs = std::filesystem;
using suitetest::CatchFailure;
using suitetest::StdoutOf;

namespace {

// ---------------------------------------------------------------------------
// Index fixtures. An index source writes an index into a directory and says
// what every identifier must read back as; each reader kind is checked against
// it. Builder-written indexes join by adding a source to IndexSources().

struct SHandPep {
    uint32_t tMass;
    uint32_t tProID; // protein the letters are taken from
    // Zero-based offset into the letters of protein tProID; WriteHandIndex adds the protein's
    // start position in the sequence store to get the stored tPos.
    uint32_t tOffset;
    uint8_t cLen;
    // Stored byte for byte. Bit 0x80 is a mark on top of the count: 0x81 reads back as 0x81 from
    // the stored records and from _PEP_SQ_EX, but as 1 from _PEP_SQ.
    uint8_t cMiss;
    std::vector<uint32_t> vtProIDs; // ascending, first == tProID; empty means {tProID}
};

struct SHandIndex {
    std::vector<std::string> vstrProteins;
    // One inner vector per dat file. Identifiers count on from one dat file to the next, so masses
    // must ascend over the whole sequence for mass lookup to work.
    std::vector<std::vector<SHandPep>> vvDats;
    // True writes 19-byte records to .pep.ex.dat plus protein lists in .pep2pro.dat; false writes
    // 10-byte records to .pep.dat and no lists. The meta file carries the same flag, and readers
    // refuse the other record family.
    bool bPep2Pro = true;
};

struct SExpect {
    _PEP_INFO_EX stRecord; // as stored (tProID etc. unused for peptide-only indexes)
    std::string strSQ;
    std::string strSQEX; // extended form: previous residue, ".", peptide, ".", next residue
    std::vector<uint32_t> vtProIDs;
};

// What an index source hands to a test: the arguments for Open and the answers the reader must
// give.
struct SWritten {
    std::string strWorkDir;
    std::string strMetaName;
    std::string strStem; // work dir + file-name stem, for damaging files
    // Position in this vector is the peptide identifier, so entries must be appended in dat file
    // order and, within a file, in record order.
    std::vector<SExpect> vExpect;
};

// Replaces the whole file. An empty vector still leaves an empty file behind, which is how a dat
// file without records comes to exist on disk.
void WriteBytes(const std::string &strPath, const std::vector<unsigned char> &vc)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(vc.data()), static_cast<std::streamsize>(vc.size()));
}

// Writes the database first, then each dat file with its list file, then the meta file, noting the
// expected answers on the way. strDir must end with a separator because names are appended
// directly to it. Calling it again on the same directory and strDB replaces the database and meta
// file.
SWritten WriteHandIndex(const std::string &strDir, const SHandIndex &idx, const std::string &strDB = "db")
{
    {
        // The inner scope closes the stream, so the sequences are flushed to disk before the
        // random reader below opens the database.
        std::ofstream fa(strDir + strDB + ".fasta");
        for (size_t i = 0; i < idx.vstrProteins.size(); ++i)
            fa << ">P" << i << " protein " << i << "\n" << idx.vstrProteins[i] << "\n";
    }
    std::unique_ptr<ProteinIndex::CRandomReader> pSQ(
        ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Default));
    pSQ->Open(strDir, strDB);

    SWritten out;
    out.strWorkDir = strDir;
    // Must be the name under which WriteMeta stores the file at the end, since the tests pass it
    // to Open unchanged.
    out.strMetaName = strDB + ".Trypsin.mono.meta";
    // Ends in a dot, so a dat number and extension can be added directly, as in "db.Trypsin.mono."
    // + "1.pep.ex.dat".
    out.strStem = strDir + strDB + ".Trypsin.mono.";
    std::vector<_META_ITEM> vstItems;
    uint32_t tTotal = 0;
    for (size_t n = 0; n < idx.vvDats.size(); ++n) {
        std::vector<unsigned char> vcDat, vcList;
        for (const SHandPep &p : idx.vvDats[n]) {
            SExpect e;
            // A given list is stored exactly as listed and need not start with tProID: the first
            // record of TwoDatIndex takes its letters from protein 2 but lists {0, 2}.
            e.vtProIDs = p.vtProIDs.empty() ? std::vector<uint32_t>{p.tProID} : p.vtProIDs;
            e.stRecord.tMass = p.tMass;
            // The stored position is global: the protein's start in the sequence store plus the
            // offset inside that protein.
            e.stRecord.tPos = static_cast<uint32_t>(pSQ->GetProteinSQPos(p.tProID) + p.tOffset);
            e.stRecord.tProID = p.tProID;
            // Must be taken before this record's list is appended, so that it is the byte where
            // the list begins. A list takes 4 bytes for the count and 4 per protein, so lists of
            // 2, 1 and 2 proteins begin at 0, 12 and 20.
            e.stRecord.tInvertedFilesPos = static_cast<uint32_t>(vcList.size());
            e.stRecord.cLen = p.cLen;
            e.stRecord.cMiss = p.cMiss;
            e.stRecord.cDatNum = static_cast<uint8_t>(n);
            const std::string &strPro = idx.vstrProteins[p.tProID];
            e.strSQ = strPro.substr(p.tOffset, p.cLen);
            // A peptide at either end of its protein gets "-" in place of the neighbour. In
            // protein 1, offset 5 and length 4 give "R.DAHK.S"; the whole of protein 3 gives
            // "-.DAHKSEVAHR.-".
            e.strSQEX = std::string(1, p.tOffset ? strPro[p.tOffset - 1] : '-') + "." + e.strSQ + "." +
                        (p.tOffset + p.cLen < strPro.size() ? strPro[p.tOffset + p.cLen] : '-');
            if (idx.bPep2Pro) {
                AppendPepInfoEx(vcDat, e.stRecord);
                _PEP2PRO stList;
                stList.tProNum = static_cast<uint32_t>(e.vtProIDs.size());
                stList.vtProID = e.vtProIDs;
                AppendPep2Pro(vcList, stList);
            } else {
                _PEP_INFO st;
                st.tMass = p.tMass;
                st.tPos = e.stRecord.tPos;
                st.cLen = p.cLen;
                st.cMiss = p.cMiss;
                AppendPepInfo(vcDat, st);
            }
            out.vExpect.push_back(e);
        }
        const std::string strN = std::to_string(n);
        if (idx.bPep2Pro) {
            WriteBytes(out.strStem + strN + ".pep.ex.dat", vcDat);
            WriteBytes(out.strStem + strN + ".pep2pro.dat", vcList);
        } else {
            WriteBytes(out.strStem + strN + ".pep.dat", vcDat);
        }
        _META_ITEM st;
        // Each hand-written record counts as one unique peptide, so both counts are the number of
        // records. Readers use the unique counts to turn an identifier into a dat file and a
        // record in it.
        st.tPepSQNum = st.tUniquePepSQNum = static_cast<uint32_t>(idx.vvDats[n].size());
        vstItems.push_back(st);
        tTotal += st.tUniquePepSQNum;
    }
    CMetaCreater meta;
    meta.Load(strDir, strDB, "Trypsin");
    // Stored masses are whole numbers of 1/100000 Da: 50012345 reads back as 500.12345.
    meta.SetMultiplier(100000);
    // The head totals must equal the sum of the item counts; the unique total is the limit for
    // out-of-range identifiers.
    meta.SetRPepSQNum(tTotal);
    meta.SetPepSQNum(tTotal);
    meta.SetIdxNum(static_cast<uint8_t>(vstItems.size()));
    meta.SetMono(true);
    meta.SetPep2Pro(idx.bPep2Pro);
    // Items go in by dat number, matching the number in the file names. A dat file without records
    // still has an item, with a count of zero.
    meta.SetMetaItems(vstItems);
    meta.WriteMeta();
    return out;
}

const std::vector<std::string> PROTEINS = {
    "MKWVTFISLLLLFSSAYSR", "GVFRRDAHKSEVAHRFK", "MKWVTFISLK", "DAHKSEVAHR",
};

// Two dat files of 3 and 5 records; identifier 4 is record 1 of dat file 1.
SHandIndex TwoDatIndex(bool bPep2Pro = true)
{
    // Identifiers 0 to 2 lie in dat 0 and 3 to 7 in dat 1. The lists of dat 0 take 12 + 8 + 12 =
    // 32 bytes, and the second list of dat 1 starts at byte 8. Several tests use these numbers
    // literally, so changing a record or list here means changing them too.
    SHandIndex idx;
    idx.vstrProteins = PROTEINS;
    idx.bPep2Pro = bPep2Pro;
    idx.vvDats = {
        {{50012345, 2, 0, 2, 0, {0, 2}}, {60000000, 1, 0, 4, 0x81, {}}, {60000000, 1, 4, 1, 0, {1, 3}}},
        {{70000001, 0, 2, 5, 1, {}},
         {80000000, 1, 5, 4, 0, {1, 3}},
         {90000000, 3, 4, 6, 0, {}},
         {90000000, 0, 13, 6, 0, {}}, // ends its protein: next residue "-"
         {150000000, 0, 0, 19, 2, {0}}},
    };
    return idx;
}

// One dat file, a list of many proteins (K is in all four), and an empty second dat file.
SHandIndex WideListIndex()
{
    // The second record covers the whole of protein 3, so its extended form has "-" on both sides.
    // The empty dat file adds no identifiers, which leaves 2 in total.
    SHandIndex idx;
    idx.vstrProteins = PROTEINS;
    idx.vvDats = {{{40000000, 0, 1, 1, 0, {0, 1, 2, 3}}, {45000000, 3, 0, 10, 0, {3}}}, {}};
    return idx;
}

// An index written by the main builder over several mass ranges; what each
// identifier must read back as comes from parsing its files directly.
SWritten WriteBuiltIndex(const std::string &strDir)
{
    const std::vector<std::string> vProteins = {"MPEPTIDEKSAMPLER", "SAMPLEREPTIDEPKAGGGK", "PEPTIDEKLVNELTEFAK"};
    {
        std::ofstream fa(strDir + "built.fasta");
        for (size_t i = 0; i < vProteins.size(); ++i)
            fa << ">P" << i << "\n" << vProteins[i] << "\n";
    }
    // The creater gets only the filter's address, so the filter is declared first and is destroyed
    // after it.
    CPepFilter filter;
    filter.SetMaxMissedClvg(1);
    CPeptide2ProDatCreater creater;
    creater.SetFilter(&filter);
    // A limit this small forces the builder to split the masses over several dat files; the range
    // count expected further down fails if it no longer does.
    creater.SetMaxMemorySize(60); // a few records per range
    // Captures what the builder prints, which is dropped afterwards so that it does not clutter
    // the test log.
    testing::internal::CaptureStdout();
    creater.Load(strDir.c_str(), "built", "Trypsin", true, ProteinIndex::Protein_Random_Default);
    creater.WritePepMassIndexs(0, 0);
    testing::internal::GetCapturedStdout();

    SWritten w{strDir, "built.Trypsin.mono.meta", strDir + "built.Trypsin.mono", {}};
    std::unique_ptr<ProteinIndex::CRandomReader> pStore(
        ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Default));
    pStore->Open(strDir, "built");
    // Parses the index without going through the readers under test, so a mistake in a reader
    // cannot also slip into the expectations.
    const auto vRanges = suitetest::ReadIndex(strDir, w.strMetaName);
    // Guards the fixture itself: with a single range, the walk tests on this source would no
    // longer cross from one dat file to another.
    EXPECT_GT(vRanges.size(), 1u);
    for (const auto &vRange : vRanges) {
        for (const auto &pep : vRange) {
            const std::string &strPro = vProteins[pep.stRec.tProID];
            // Undoes the global position: subtracting the protein's start in the store leaves the
            // offset within its letters, from which the neighbouring residues are taken.
            const size_t tOffset = pep.stRec.tPos - pStore->GetProteinSQPos(pep.stRec.tProID);
            const std::string strPrev = tOffset ? strPro.substr(tOffset - 1, 1) : "-";
            const size_t tEnd = tOffset + pep.stRec.cLen;
            const std::string strNext = tEnd < strPro.size() ? strPro.substr(tEnd, 1) : "-";
            w.vExpect.push_back({pep.stRec, pep.strSQ, strPrev + "." + pep.strSQ + "." + strNext, pep.vtProID});
        }
    }
    // Keeps the fixture from shrinking to a handful of peptides without notice, which would leave
    // the walk tests little to check.
    EXPECT_GT(w.vExpect.size(), 8u);
    return w;
}

struct SIndexSource {
    // Becomes part of the googletest test name, so it must be unique and consist of letters,
    // digits or underscores.
    const char *szName;
    // Called with an empty scratch directory inside the running test, so an index is written when
    // a test needs it and not when the tests are registered.
    std::function<SWritten(const std::string &)> fnWrite;
};

const std::vector<SIndexSource> &IndexSources()
{
    // A local static is built on the first call, so the list is ready whenever googletest
    // evaluates the parameter range or the test names. The range uses its size, so a new entry
    // joins the walk tests with no other change.
    static const std::vector<SIndexSource> v = {
        {"TwoDats", [](const std::string &d) { return WriteHandIndex(d, TwoDatIndex()); }},
        {"WideList", [](const std::string &d) { return WriteHandIndex(d, WideListIndex()); }},
        {"Built", WriteBuiltIndex},
    };
    return v;
}

// ---------------------------------------------------------------------------

enum EReaderKind { DISK, MAP };

// Must spell the class names as the readers print them, because expected diagnostics and failure
// traces are put together from this string.
const char *KindName(EReaderKind e) { return e == DISK ? "CDiskPeptideDatReader" : "CMMapPeptideDatReader"; }

std::unique_ptr<CPeptideDatReaderBase> MakeReader(EReaderKind e)
{
    if (e == DISK)
        return std::make_unique<CDiskPeptideDatReader>();
    return std::make_unique<CMMapPeptideDatReader>();
}

bool Contains(const std::string &str, const std::string &strPart) { return str.find(strPart) != std::string::npos; }

// ---------------------------------------------------------------------------
// Every identifier of every index source, through every operation, both kinds.

class ReaderWalkTest : public ::testing::TestWithParam<std::tuple<EReaderKind, size_t>> {};

TEST_P(ReaderWalkTest, EveryIdentifierReadsBackAsWritten)
{
    // Declared before the reader, so the reader is destroyed before the scratch directory.
    suitetest::CScratchDir tmp;
    const SWritten w = IndexSources()[std::get<1>(GetParam())].fnWrite(tmp.Dir());
    // Each form gets its own reader. The form is an argument of Open, and a fresh reader also
    // starts with its cursor at 0, which the check after the loop relies on.
    for (bool bSQEX : {false, true}) {
        auto pReader = MakeReader(std::get<0>(GetParam()));
        pReader->Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, bSQEX);
        for (uint32_t id = 0; id < w.vExpect.size(); ++id) {
            SCOPED_TRACE("id " + std::to_string(id) + (bSQEX ? " SQEX" : ""));
            const SExpect &e = w.vExpect[id];
            _PEP_INFO_EX stInfo;
            // Reads the raw record first, so a wrong sequence further down can be told apart from
            // a wrong record.
            ASSERT_TRUE(pReader->GetByID(stInfo, id));
            EXPECT_EQ(e.stRecord.tMass, stInfo.tMass);
            EXPECT_EQ(e.stRecord.tPos, stInfo.tPos);
            EXPECT_EQ(e.stRecord.tProID, stInfo.tProID);
            EXPECT_EQ(e.stRecord.tInvertedFilesPos, stInfo.tInvertedFilesPos);
            EXPECT_EQ(e.stRecord.cLen, stInfo.cLen);
            EXPECT_EQ(e.stRecord.cMiss, stInfo.cMiss);
            EXPECT_EQ(e.stRecord.cDatNum, stInfo.cDatNum);

            _PEP_SQ_EX stSQ;
            ASSERT_TRUE(pReader->GetByID(stSQ, id));
            // Only the letters depend on the form chosen at Open; the other fields are compared
            // the same way for both forms.
            EXPECT_EQ(bSQEX ? e.strSQEX : e.strSQ, stSQ.strSQ);
            EXPECT_DOUBLE_EQ(e.stRecord.tMass / 100000.0, stSQ.dfMass);
            EXPECT_EQ(e.stRecord.cMiss, stSQ.cMiss); // the extended family keeps the byte
            EXPECT_EQ(e.stRecord.tInvertedFilesPos, stSQ.tInvertedFilesPos);
            EXPECT_EQ(e.stRecord.cDatNum, stSQ.cDatNum);

            std::vector<uint32_t> vtList;
            // The list is looked up with the dat number and position the reader returned, as a
            // caller would do it, so both must be usable together.
            EXPECT_TRUE(pReader->GetProIDByPos(stSQ.cDatNum, stSQ.tInvertedFilesPos, vtList));
            EXPECT_EQ(e.vtProIDs, vtList);
        }
        EXPECT_EQ(0u, pReader->GetCurrentID()); // random access never moves the cursor
        pReader->Close();
    }
}

// Reads that jump and then walk on, with and without the lists: a reader that
// takes a walk over from a random place (or a record it read ahead for a list
// check) must still hand out the record asked for.
TEST_P(ReaderWalkTest, JumpsAndWalksReadTheRecordsAskedFor)
{
    suitetest::CScratchDir tmp;
    const SWritten w = IndexSources()[std::get<1>(GetParam())].fnWrite(tmp.Dir());
    auto pReader = MakeReader(std::get<0>(GetParam()));
    pReader->Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, false);
    const uint32_t tNum = static_cast<uint32_t>(w.vExpect.size());
    // A fixed seed repeats the same path in each run, so a failing step number can be reproduced.
    std::mt19937 rng(11);
    uint32_t id = 0;
    for (int nStep = 0; nStep < 300; ++nStep) {
        // About one step in three jumps to a random identifier and the rest move on by one,
        // wrapping to 0 after the last. Runs of neighbours are thus entered from arbitrary places
        // and cross dat file borders.
        id = rng() % 3 == 0 ? rng() % tNum : (id + 1) % tNum;
        SCOPED_TRACE("step " + std::to_string(nStep) + ", id " + std::to_string(id));
        _PEP_SQ_EX st;
        ASSERT_TRUE(pReader->GetByID(st, id));
        EXPECT_EQ(w.vExpect[id].strSQ, st.strSQ);
        EXPECT_EQ(w.vExpect[id].stRecord.tInvertedFilesPos, st.tInvertedFilesPos);
        // Lists are fetched on about half of the steps, so that a list read falls between some
        // neighbouring record reads and not between others.
        if (rng() % 2) {
            std::vector<uint32_t> vt;
            EXPECT_TRUE(pReader->GetProIDByPos(st.cDatNum, st.tInvertedFilesPos, vt));
            EXPECT_EQ(w.vExpect[id].vtProIDs, vt);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderWalkTest,
                         ::testing::Combine(::testing::Values(DISK, MAP), ::testing::Range<size_t>(0, IndexSources().size())),
                         [](const auto &info) {
                             // Yields names such as Disk_TwoDats or Map_Built, which must stay
                             // unique across the combinations.
                             return std::string(std::get<0>(info.param) == DISK ? "Disk_" : "Map_") +
                                    IndexSources()[std::get<1>(info.param)].szName;
                         });

// ---------------------------------------------------------------------------
// Behaviour on the two-dat index, one suite run against both kinds.

class ReaderTest : public ::testing::TestWithParam<EReaderKind> {
protected:
    // Writes a new index for each test, so a test may cut, patch or delete files without affecting
    // another.
    void SetUp() override { m_w = WriteHandIndex(m_tmp.Dir(), TwoDatIndex()); }
    // Opens a new reader on the fixture's index. Tests that damage files beforehand call it after
    // the damage; those that need Open to see intact files call it first.
    std::unique_ptr<CPeptideDatReaderBase> Opened(bool bSQEX = false)
    {
        auto p = MakeReader(GetParam());
        p->Open(m_w.strWorkDir, m_w.strMetaName, false, ProteinIndex::Protein_Random_Default, bSQEX);
        return p;
    }
    std::string Cls() const { return KindName(GetParam()); }

    // Owns the directory that m_w points into. Readers are locals of the test bodies and are
    // destroyed before it.
    suitetest::CScratchDir m_tmp;
    SWritten m_w;
};

TEST_P(ReaderTest, GetNextWalksAllThenStopsWithDiagnostic)
{
    auto p = Opened();
    _PEP_SQ_EX stEx;
    _PEP_SQ st;
    // Both forms share one cursor; the plain form needs a peptide-only index, so
    // only the extended form walks here.
    for (uint32_t id = 0; id < m_w.vExpect.size(); ++id) {
        ASSERT_TRUE(p->GetNext(stEx));
        EXPECT_EQ(m_w.vExpect[id].strSQ, stEx.strSQ);
    }
    // The cursor holds the next identifier to read, so after the 3 + 5 records it equals the
    // peptide count.
    EXPECT_EQ(8u, p->GetCurrentID());
    stEx.strSQ = "untouched";
    std::string strOut = StdoutOf([&] { EXPECT_FALSE(p->GetNext(stEx)); });
    // The first line ends with the refused identifier and the second with the peptide count, which
    // follows the field name without a separator.
    EXPECT_EQ(Cls() + "::GetNext_PEP_SQ_EX:8\nm_metaReader.GetMetaHead().tUniquePepSQNum8\n", strOut);
    EXPECT_EQ("untouched", stEx.strSQ);
    // The range check comes before the check of the record family: at the end, a plain _PEP_SQ
    // gets the diagnostic and false, although the same call at cursor 0 fails because this index
    // is extended.
    strOut = StdoutOf([&] { EXPECT_FALSE(p->GetNext(st)); });
    EXPECT_EQ(Cls() + "::GetNext:8\nm_metaReader.GetMetaHead().tUniquePepSQNum8\n", strOut);
    EXPECT_EQ(8u, p->GetCurrentID());
}

// Being out of range is an ordinary false with printed text, not a thrown failure. The output
// object must stay as it was.
TEST_P(ReaderTest, OutOfRangeIdentifierPrintsTwoLinesAndReturnsFalse)
{
    auto p = Opened();
    struct SCase {
        const char *szWhat;
        std::function<bool(uint32_t)> fn;
    };
    _PEP_INFO stInfo;
    _PEP_INFO_EX stInfoEx;
    _PEP_SQ_EX stSQEx;
    stSQEx.strSQ = "untouched";
    const std::vector<SCase> vCases = {
        {"GetByID_PEP_INFO:", [&](uint32_t id) { return p->GetByID(stInfo, id); }},
        {"GetByID_PEP_INFO_EX:", [&](uint32_t id) { return p->GetByID(stInfoEx, id); }},
        {"GetByID_PEP_SQ_EX:", [&](uint32_t id) { return p->GetByID(stSQEx, id); }},
    };
    for (const SCase &c : vCases) {
        // 8 is the first identifier past the end and 0xFFFFFFFF the largest possible one, where
        // adding to the identifier in 32 bits would wrap to 0.
        for (uint32_t id : {8u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(c.szWhat) + std::to_string(id));
            // Starts as true so that the expectation below can only hold if the call itself
            // returned false.
            bool bOk = true;
            const std::string strOut = StdoutOf([&] { bOk = c.fn(id); });
            EXPECT_FALSE(bOk);
            EXPECT_EQ(Cls() + "::" + c.szWhat + std::to_string(id) +
                          "\nm_metaReader.GetMetaHead().tUniquePepSQNum8\n",
                      strOut);
        }
    }
    EXPECT_EQ("untouched", stSQEx.strSQ);
    // The memory-mapped reader refuses an out-of-range _PEP_SQ silently.
    _PEP_SQ stSQ;
    bool bOk = true;
    const std::string strOut = StdoutOf([&] { bOk = p->GetByID(stSQ, 8); });
    EXPECT_FALSE(bOk);
    EXPECT_EQ(GetParam() == DISK ? Cls() + "::GetByID_PEP_SQ:8\nm_metaReader.GetMetaHead().tUniquePepSQNum8\n" : "",
              strOut);
}

TEST_P(ReaderTest, ProteinListsAppendAndBadPositionsFailClearly)
{
    auto p = Opened();
    // The leading 99 shows that lists are appended to the caller's vector and do not replace its
    // content.
    std::vector<uint32_t> vt = {99};
    ASSERT_TRUE(p->GetProIDByPos(0, 0, vt));
    ASSERT_TRUE(p->GetProIDByPos(1, 8, vt)); // dat 1, second list
    EXPECT_EQ((std::vector<uint32_t>{99, 0, 2, 1, 3}), vt);

    struct SCase {
        unsigned char cDatNum;
        uint32_t tPos;
        const char *szDetail;
    };
    // The dat number is checked against the two dat files, the position against the file size. The
    // lists of dat 0 end at byte 32, so position 30 leaves 2 bytes where a count needs 4.
    const SCase vCases[] = {
        {2, 0, "cDatNum out of range!"},
        {255, 0, "cDatNum out of range!"},
        {0, 32, "Protein list runs past the end of its file!"}, // exactly at the end
        {0, 30, "Protein list runs past the end of its file!"}, // count straddles the end
        {0, 1000, "Protein list runs past the end of its file!"},
    };
    for (const SCase &c : vCases) {
        SCOPED_TRACE(std::to_string(c.cDatNum) + "/" + std::to_string(c.tPos));
        // The 7 must still be the only element after the failure, so a failed read leaves nothing
        // appended.
        std::vector<uint32_t> vtList = {7};
        const std::string strErr = CatchFailure([&] { p->GetProIDByPos(c.cDatNum, c.tPos, vtList); }).strWhat;
        EXPECT_TRUE(Contains(strErr, c.szDetail)) << strErr;
        EXPECT_TRUE(Contains(strErr, "\t  at " + Cls() + "::GetProIDByPos() \n\t\t  cDatNum = " +
                                         std::to_string(c.cDatNum) + "\n\t\t  tPos = " + std::to_string(c.tPos)))
            << strErr;
        EXPECT_EQ(std::vector<uint32_t>{7}, vtList);
    }
}

TEST_P(ReaderTest, ListCountRunningPastItsFileFails)
{
    // Dat 0's last list says 2 proteins; make it claim 1000.
    std::fstream f(m_w.strStem + "0.pep2pro.dat", std::ios::in | std::ios::out | std::ios::binary);
    // Byte 20 holds the count of the third list, after lists of 12 and 8 bytes.
    f.seekp(20);
    // 1000 as a little-endian 32-bit number: 0xE8 + 3 * 256 = 232 + 768.
    const unsigned char ac[4] = {0xE8, 0x03, 0, 0};
    f.write(reinterpret_cast<const char *>(ac), 4);
    // Closing flushes the patch to disk before the reader opens the file.
    f.close();
    // Open accepts the damaged list; the count is checked against the file size when the list is
    // read.
    auto p = Opened();
    std::vector<uint32_t> vt;
    const std::string strErr = CatchFailure([&] { p->GetProIDByPos(0, 20, vt); }).strWhat;
    EXPECT_TRUE(Contains(strErr, "Protein list runs past the end of its file!")) << strErr;
    EXPECT_TRUE(Contains(strErr, "strFileName = " + m_w.strStem + "0.pep2pro.dat")) << strErr;
    EXPECT_TRUE(vt.empty());
}

TEST_P(ReaderTest, MissingListFileFailsNamingIt)
{
    // Unlike a missing peptide file, a missing list file does not stop Open. Lists of dat 0 still
    // work, and the failure comes with the first list wanted from dat 1.
    fs::remove(m_w.strStem + "1.pep2pro.dat");
    auto p = Opened();
    std::vector<uint32_t> vt;
    EXPECT_TRUE(p->GetProIDByPos(0, 0, vt));
    const std::string strErr = CatchFailure([&] { p->GetProIDByPos(1, 0, vt); }).strWhat;
    EXPECT_TRUE(Contains(strErr, "Cannot open file!")) << strErr;
    EXPECT_TRUE(Contains(strErr, "strFileName = " + m_w.strStem + "1.pep2pro.dat")) << strErr;
    // Holds what the successful read of dat 0 appended; the failed read added nothing.
    EXPECT_EQ((std::vector<uint32_t>{0, 2}), vt);
}

TEST_P(ReaderTest, DatFileShorterThanItsItemFailsOnlyAtTheCut)
{
    // Dat 1 keeps 2 of its 5 records and a half, cut after Open (which refuses
    // such a file). A peptide is read with the records beside it, so the last
    // whole record (id 4) fails with those past the cut.
    auto p = Opened();
    _PEP_SQ_EX st;
    // Touches dat 0 only. The memory-mapped reader maps a dat file on first use, so dat 1 is still
    // unmapped when it is cut on the next line.
    ASSERT_TRUE(p->GetByID(st, 0));
    // 19 * 2 + 10 = 48 bytes: identifiers 3 and 4 remain whole and 10 of the 19 bytes of
    // identifier 5 are left.
    fs::resize_file(m_w.strStem + "1.pep.ex.dat", 19 * 2 + 10);
    ASSERT_TRUE(p->GetByID(st, 3));
    EXPECT_EQ(m_w.vExpect[3].strSQ, st.strSQ);
    for (uint32_t id : {4u, 5u, 7u}) {
        const std::string strErr = CatchFailure([&] { p->GetByID(st, id); }).strWhat;
        EXPECT_TRUE(Contains(strErr, "Record lies beyond the end of its file!")) << strErr;
        EXPECT_TRUE(Contains(strErr, "strFileName = " + m_w.strStem + "1.pep.ex.dat")) << strErr;
        EXPECT_TRUE(Contains(strErr, Cls() + "::GetByID() PEP_SQ_EX\n\t\t  tSQID = " + std::to_string(id)))
            << strErr;
    }
    // GetNext wraps the same failure and does not advance.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(p->GetNext(st));
    // The reads by identifier above did not move the cursor, so the four GetNext calls returned 0
    // to 3 and this one asks for 4. The cursor staying at 4 means a repeated call would try the
    // same record again.
    const std::string strErr = CatchFailure([&] { p->GetNext(st); }).strWhat;
    EXPECT_TRUE(Contains(strErr, "\t  at " + Cls() + "::GetNext() PEP_SQ_EX\n\t\t  m_tSQID = 4\n")) << strErr;
    EXPECT_EQ(4u, p->GetCurrentID());
}

TEST_P(ReaderTest, RecordFamilyMustMatchTheIndex)
{
    auto p = Opened();
    _PEP_INFO st;
    _PEP_SQ stSQ;
    // An extended index refuses the plain types, by identifier and by GetNext alike. Identifier 0
    // is in range, so the failure can only come from the record family.
    for (const std::string &strErr :
         {CatchFailure([&] { p->GetByID(st, 0); }).strWhat, CatchFailure([&] { p->GetByID(stSQ, 0); }).strWhat,
          CatchFailure([&] { p->GetNext(stSQ); }).strWhat})
        EXPECT_TRUE(Contains(strErr, "Record kind does not match the index!")) << strErr;
    // The refused GetNext must not use up an identifier.
    EXPECT_EQ(0u, p->GetCurrentID());

    // A separate directory keeps the peptide-only index apart from the one that p still has open.
    const std::string strDir = m_tmp.Dir() + "plain/";
    fs::create_directories(strDir);
    const SWritten w = WriteHandIndex(strDir, TwoDatIndex(false));
    auto q = MakeReader(GetParam());
    q->Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, false);
    _PEP_INFO_EX stEx;
    _PEP_SQ_EX stSQEx;
    std::vector<uint32_t> vt;
    // The reverse case. On a peptide-only index, mass lookup and protein lists are refused as well
    // as the extended record types.
    for (const std::string &strErr :
         {CatchFailure([&] { q->GetByID(stEx, 0); }).strWhat, CatchFailure([&] { q->GetByID(stSQEx, 0); }).strWhat,
          CatchFailure([&] { q->GetIDByMass(600); }).strWhat,
          CatchFailure([&] { q->GetProIDByPos(0, 0, vt); }).strWhat})
        EXPECT_TRUE(Contains(strErr, "Record kind does not match the index!")) << strErr;
}

TEST_P(ReaderTest, PeptideOnlyIndexKeepsTheMarkInTheStoredRecord)
{
    // Goes into the directory that SetUp already filled, under the same names. The new meta file
    // marks the index as peptide-only, so the reader takes the .pep.dat files and the .pep.ex.dat
    // files beside them are not used.
    const SWritten w = WriteHandIndex(m_tmp.Dir(), TwoDatIndex(false));
    for (bool bSQEX : {false, true}) {
        auto p = MakeReader(GetParam());
        p->Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, bSQEX);
        for (uint32_t id = 0; id < w.vExpect.size(); ++id) {
            const SExpect &e = w.vExpect[id];
            _PEP_INFO st;
            ASSERT_TRUE(p->GetByID(st, id));
            EXPECT_EQ(e.stRecord.tMass, st.tMass);
            EXPECT_EQ(e.stRecord.tPos, st.tPos);
            EXPECT_EQ(e.stRecord.cLen, st.cLen);
            EXPECT_EQ(e.stRecord.cMiss, st.cMiss); // 0x81 stays 0x81
            _PEP_SQ stSQ;
            // GetNext alternates with GetByID on the same reader. It keeps in step with id because
            // reading by identifier leaves the cursor alone.
            ASSERT_TRUE(p->GetNext(stSQ));
            EXPECT_EQ(bSQEX ? e.strSQEX : e.strSQ, stSQ.strSQ);
            // The sequence form drops the mark bit: 0x81 & 0x7F = 1.
            EXPECT_EQ(e.stRecord.cMiss & 0x7F, stSQ.cMiss);
            EXPECT_DOUBLE_EQ(e.stRecord.tMass / 100000.0, stSQ.dfMass);
        }
    }
}

TEST_P(ReaderTest, OpenFailures)
{
    // A single reader goes through the failures one after the other, so each failed Open must
    // leave it ready for another attempt.
    auto p = MakeReader(GetParam());
    auto fnOpenFailure = [&](const std::string &strDir, const std::string &strMeta) {
        return CatchFailure([&] { p->Open(strDir, strMeta, false, ProteinIndex::Protein_Random_Default, false); })
            .strWhat;
    };
    // Compared in full because the empty argument is refused at once, with a single trace entry.
    // The later cases use Contains, as their text also carries entries from deeper calls.
    EXPECT_EQ("\t  at " + Cls() + "::Open() Strings should not be null!\n\t\t  strWorkPath = " + m_w.strWorkDir +
                  "\n\t\t  strMetaName = \n",
              fnOpenFailure(m_w.strWorkDir, ""));
    EXPECT_EQ("\t  at " + Cls() + "::Open() Strings should not be null!\n\t\t  strWorkPath = \n\t\t  strMetaName = x.meta\n",
              fnOpenFailure("", "x.meta"));

    const std::string strNoMeta = fnOpenFailure(m_w.strWorkDir, "none.meta");
    EXPECT_TRUE(Contains(strNoMeta, "\t  at " + Cls() + "::Open() \n\t\t  strWorkPath = " + m_w.strWorkDir +
                                        "\n\t\t  strMetaName = none.meta\n"))
        << strNoMeta;

    // The peptide files are still intact here, so the failure comes from the missing database
    // alone.
    fs::remove(m_w.strWorkDir + "db.fasta");
    EXPECT_TRUE(Contains(fnOpenFailure(m_w.strWorkDir, m_w.strMetaName), "Cannot find the protein database!"));
    // A failed Open leaves the reader closed, not half open.
    _PEP_INFO_EX st;
    EXPECT_TRUE(Contains(CatchFailure([&] { p->GetByID(st, 0); }).strWhat, "Reader is not open!"));
}

TEST_P(ReaderTest, CloseAndReopen)
{
    auto p = Opened();
    _PEP_SQ_EX st;
    ASSERT_TRUE(p->GetNext(st));
    ASSERT_TRUE(p->GetNext(st));
    p->Close();
    p->Close(); // a second Close does nothing
    EXPECT_TRUE(Contains(CatchFailure([&] { p->GetByID(st, 0); }).strWhat, "Reader is not open!"));
    std::vector<uint32_t> vt;
    EXPECT_TRUE(Contains(CatchFailure([&] { p->GetProIDByPos(0, 0, vt); }).strWhat, "Reader is not open!"));

    // Reopening the same index keeps the cursor.
    p->Open(m_w.strWorkDir, m_w.strMetaName, false, ProteinIndex::Protein_Random_Default, false);
    // Two GetNext calls were made before Close. The cursor survives closing and reopening, and the
    // next read returns identifier 2.
    EXPECT_EQ(2u, p->GetCurrentID());
    ASSERT_TRUE(p->GetNext(st));
    EXPECT_EQ(m_w.vExpect[2].strSQ, st.strSQ);

    // Open on an open reader, on another index: the other index's items and files are used.
    const std::string strDir = m_tmp.Dir() + "other/";
    fs::create_directories(strDir);
    const SWritten w2 = WriteHandIndex(strDir, WideListIndex(), "other");
    p->Open(w2.strWorkDir, w2.strMetaName, false, ProteinIndex::Protein_Random_Default, true);
    ASSERT_TRUE(p->GetByID(st, 1));
    EXPECT_EQ(w2.vExpect[1].strSQEX, st.strSQ);
    // Opening another index does not reset or clamp the cursor: one more GetNext moved it from 2
    // to 3, although the new index holds identifiers 0 and 1 only.
    EXPECT_EQ(3u, p->GetCurrentID()); // past the other index's 2 peptides
    // The count in the diagnostic comes from the new meta file, which shows that the old head is
    // no longer in use.
    EXPECT_TRUE(StdoutOf([&] { EXPECT_FALSE(p->GetByID(st, 2)); }).find("tUniquePepSQNum2\n") != std::string::npos);
    ASSERT_TRUE(p->GetProIDByPos(0, 0, vt));
    // vt is still empty before this read, because the earlier attempt on the closed reader failed
    // without appending.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), vt);
    p->Close();
}

TEST_P(ReaderTest, MetaNameOfFourCharactersOrFewerIsThePrefixRule)
{
    // "meta" -> prefix is the work directory alone; "abc" is used whole.
    for (const std::string strName : {"meta", "abc"}) {
        SCOPED_TRACE(strName);
        // One directory per name, so the renamed files of the first round cannot be picked up in
        // the second.
        const std::string strDir = m_tmp.Dir() + strName + "/";
        fs::create_directories(strDir);
        const SWritten w = WriteHandIndex(strDir, WideListIndex());
        fs::rename(strDir + w.strMetaName, strDir + strName);
        // The prefix for the dat files is the meta name without its last four characters:
        // "db.Trypsin.mono.meta" gives "db.Trypsin.mono.". For "meta" nothing is left, and the
        // shorter "abc" is kept as it is.
        const std::string strPrefix = strName == "meta" ? "" : strName;
        // The list file of dat 1 keeps its old name: that dat file has no records, so no list is
        // read from it.
        for (const char *szExt : {"0.pep.ex.dat", "1.pep.ex.dat", "0.pep2pro.dat"})
            fs::rename(w.strStem + szExt, strDir + strPrefix + szExt);
        auto p = MakeReader(GetParam());
        p->Open(strDir, strName, false, ProteinIndex::Protein_Random_Default, false);
        _PEP_SQ_EX st;
        ASSERT_TRUE(p->GetByID(st, 1));
        EXPECT_EQ(w.vExpect[1].strSQ, st.strSQ);
        std::vector<uint32_t> vt;
        EXPECT_TRUE(p->GetProIDByPos(0, 0, vt));
        EXPECT_EQ(4u, vt.size());
    }
}

TEST_P(ReaderTest, SequenceFetchFailureIsWrappedWithIdentifier)
{
    // A record pointing at a protein the database does not have.
    std::fstream f(m_w.strStem + "0.pep.ex.dat", std::ios::in | std::ios::out | std::ios::binary);
    // Skips record 0 (19 bytes), then the 4-byte mass and 4-byte position of record 1, to reach
    // its protein number.
    f.seekp(19 + 8);
    // Protein 50 in little-endian form; the database has proteins 0 to 3.
    const unsigned char ac[4] = {50, 0, 0, 0};
    f.write(reinterpret_cast<const char *>(ac), 4);
    f.close();
    // Open does not look at the protein numbers in the records, so the bad one shows when the
    // sequence of identifier 1 is fetched.
    auto p = Opened(true);
    _PEP_SQ_EX st;
    const std::string strErr = CatchFailure([&] { p->GetByID(st, 1); }).strWhat;
    EXPECT_TRUE(Contains(strErr, "Protein number out of range!")) << strErr;
    EXPECT_TRUE(Contains(strErr, "\t  at " + Cls() + "::GetByID() PEP_SQ_EX\n\t\t  tSQID = 1\n")) << strErr;
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderTest, ::testing::Values(DISK, MAP),
                         [](const auto &info) { return std::string(info.param == DISK ? "Disk" : "Map"); });

// ---------------------------------------------------------------------------
// Mass lookup.

class ReaderMassTest : public ::testing::TestWithParam<EReaderKind> {
protected:
    // One dat file per entry of vvtMasses; letters are irrelevant to the lookup.
    std::unique_ptr<CPeptideDatReaderBase> OpenMasses(const std::vector<std::vector<uint32_t>> &vvtMasses)
    {
        SHandIndex idx;
        idx.vstrProteins = PROTEINS;
        for (const auto &vt : vvtMasses) {
            // Adds the dat file before looking at its masses, so an empty entry becomes a real dat
            // file without records. The masses must ascend across the entries, since the lookup
            // relies on sorted order.
            idx.vvDats.emplace_back();
            for (uint32_t t : vt)
                idx.vvDats.back().push_back({t, 0, 0, 3, 0, {}});
        }
        // Each call gets its own numbered directory, so a test can open many indexes without one
        // overwriting the files of another.
        const std::string strDir = m_tmp.Dir() + std::to_string(m_nIndex++) + "/";
        fs::create_directories(strDir);
        const SWritten w = WriteHandIndex(strDir, idx);
        auto p = MakeReader(GetParam());
        p->Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, false);
        return p;
    }
    suitetest::CScratchDir m_tmp;
    int m_nIndex = 0;
};

// Pins three rules. If the mass occurs, the result is the record the first matching probe hits,
// not necessarily the first of a run. If not, it is the largest identifier with a smaller mass, or
// 0 when there is none.
TEST_P(ReaderMassTest, DocumentedResults)
{
    struct SCase {
        std::vector<std::vector<uint32_t>> vvtMasses;
        uint32_t tMass;
        uint32_t tExpect;
    };
    const uint32_t MAX = 0xFFFFFFFFu;
    // The lookup mass is in whole Da and is multiplied by 100000. For 2 Da over four records the
    // first probe is (0 + 3) / 2 = 1, which holds 200000. For 4 Da no record matches and the last
    // one, 3, is returned.
    const std::vector<SCase> vCases = {
        {{{100000, 200000, 200000, 300000}}, 2, 1}, // first probe hits the run
        {{{100000, 200000, 200000, 300000}}, 0, 0},
        {{{100000, 200000, 200000, 300000}}, 1, 0},
        {{{100000, 200000, 200000, 300000}}, 3, 3},
        {{{100000, 200000, 200000, 300000}}, 4, 3},
        {{{100000, 300000}}, 2, 0},
        {{{100000}, {}, {300000, 400000}}, 3, 1}, // an empty dat file in between
        {{{100000}, {}, {300000, 400000}}, 2, 0},
        {{{}}, 5, 0},                  // no peptides: 0, nothing read
        {{{100000, MAX}}, 42949, 0},   // 4294900000 < MAX
        {{{100000, MAX}}, 42950, 1},   // beyond 32 bits: above every mass, not wrapped to 32704
        {{{100000, MAX}}, MAX, 1},
    };
    // A run of equal masses longer than a lookup bucket, across two dat files:
    // identifiers 1..80 hold 2 Da, the first probe (40) hits the run.
    SCase longRun{{{100000}, {}, {300000}}, 2, 40};
    // Dat 0 now holds 1 + 40 records, identifiers 0 to 40. Dat 1 adds 41 to 80 and dat 2 holds 81,
    // so the first probe is (0 + 81) / 2 = 40, the last record of dat 0.
    longRun.vvtMasses[0].insert(longRun.vvtMasses[0].end(), 40, 200000);
    longRun.vvtMasses[1].assign(40, 200000);
    std::vector<SCase> vAll = vCases;
    vAll.push_back(longRun);
    vAll.push_back({longRun.vvtMasses, 3, 81});
    vAll.push_back({longRun.vvtMasses, 1, 0});
    for (const SCase &c : vAll) {
        SCOPED_TRACE(std::to_string(c.tMass) + " -> " + std::to_string(c.tExpect));
        auto p = OpenMasses(c.vvtMasses);
        EXPECT_EQ(c.tExpect, p->GetIDByMass(c.tMass));
    }
}

TEST_P(ReaderMassTest, MatchesTheRuleOnRandomIndexes)
{
    std::mt19937 rng(7);
    for (int nRound = 0; nRound < 6; ++nRound) {
        std::vector<uint32_t> vtAll;
        // At least one mass, so that there is a valid identifier to return in each round.
        const size_t tNum = 1 + rng() % 300;
        for (size_t i = 0; i < tNum; ++i)
            vtAll.push_back((1 + rng() % 40) * 100000 + (rng() % 3 == 0 ? 0 : rng() % 100000));
        // Sorting before the split gives ascending masses within the dat files and across their
        // borders.
        std::sort(vtAll.begin(), vtAll.end());
        // Split over up to three dat files.
        const size_t tCut1 = rng() % (tNum + 1), tCut2 = tCut1 + rng() % (tNum - tCut1 + 1);
        auto p = OpenMasses({{vtAll.begin(), vtAll.begin() + tCut1},
                             {vtAll.begin() + tCut1, vtAll.begin() + tCut2},
                             {vtAll.begin() + tCut2, vtAll.end()}});
        // Stored masses lie between 100000 and 4099999. Lookup mass 0 is therefore below all of
        // them, and 41 and 42 are above, where the last identifier is expected.
        for (uint32_t m = 0; m <= 42; ++m) {
            const uint64_t tTarget = uint64_t(m) * 100000;
            const uint32_t id = p->GetIDByMass(m);
            ASSERT_LT(id, tNum);
            // On a hit only the mass of the result is compared, because any record of a run of
            // equal masses is accepted here; which one is returned is pinned in DocumentedResults.
            const bool bHit = std::binary_search(vtAll.begin(), vtAll.end(), tTarget);
            if (bHit)
                EXPECT_EQ(tTarget, vtAll[id]) << m;
            else if (vtAll[0] > tTarget)
                EXPECT_EQ(0u, id) << m;
            else // the largest identifier below the target
                EXPECT_EQ(size_t(std::lower_bound(vtAll.begin(), vtAll.end(), tTarget) - vtAll.begin() - 1), id)
                    << m;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderMassTest, ::testing::Values(DISK, MAP),
                         [](const auto &info) { return std::string(info.param == DISK ? "Disk" : "Map"); });

// ---------------------------------------------------------------------------
// How each kind reaches its files.

TEST(DiskReaderTest, MissingPeptideFileFailsAtOpenNamingIt)
{
    suitetest::CScratchDir tmp;
    const SWritten w = WriteHandIndex(tmp.Dir(), TwoDatIndex());
    // The disk reader opens its peptide files during Open, so a missing one shows there and not at
    // the first read, and the reader stays closed.
    fs::remove(w.strStem + "1.pep.ex.dat");
    CDiskPeptideDatReader reader;
    const std::string strErr = CatchFailure([&] {
                                   reader.Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default,
                                               false);
                               }).strWhat;
    EXPECT_TRUE(Contains(strErr, "\t  at CDiskPeptideDatReader::Open() Cannot open file!\n\t\t  strFileName = " +
                                     w.strStem + "1.pep.ex.dat\n"))
        << strErr;
    _PEP_INFO_EX st;
    EXPECT_TRUE(Contains(CatchFailure([&] { reader.GetByID(st, 0); }).strWhat, "Reader is not open!"));
}

// Fixes the record sizes, 10 bytes plain and 19 extended, since an identifier times the size is
// the byte position. The largest identifier gives 19 * 4294967295 = 81604378605, which needs a
// 64-bit position.
TEST(DiskReaderTest, RecordGeometry)
{
    CDiskPeptideDatReader reader;
    EXPECT_EQ(10u, reader._GetstPepSize());
    EXPECT_EQ(19u, reader._GetstPep2ProSize());
    EXPECT_EQ(30u, reader._GetPepPosByID(3));
    EXPECT_EQ(19ull * 0xFFFFFFFFull, reader._GetPep2ProPosByID(0xFFFFFFFFu));
}

// The counter grows with each mapping made and is not reset by Close. As only one dat file stays
// mapped, going back to an earlier one counts again: identifiers 0 and 2 share one mapping, then
// 4, 0 and 7 add one each, giving 4.
TEST(MMapReaderTest, MapsOnePeptideFileAtATime)
{
    suitetest::CScratchDir tmp;
    const SWritten w = WriteHandIndex(tmp.Dir(), TwoDatIndex());
    CMMapPeptideDatReader reader;
    reader.Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, false);
    EXPECT_EQ(0u, reader._GetDatMapCount()); // Open maps nothing
    _PEP_INFO_EX st;
    ASSERT_TRUE(reader.GetByID(st, 0)); // dat 0 is mapped on the first read too
    ASSERT_TRUE(reader.GetByID(st, 2));
    EXPECT_EQ(1u, reader._GetDatMapCount());
    ASSERT_TRUE(reader.GetByID(st, 4)); // dat 1
    ASSERT_TRUE(reader.GetByID(st, 0)); // dat 0
    ASSERT_TRUE(reader.GetByID(st, 7)); // dat 1
    EXPECT_EQ(4u, reader._GetDatMapCount());
    reader.Close();
    reader.Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, false);
    ASSERT_TRUE(reader.GetByID(st, 7)); // same dat as before Close: mapped again
    EXPECT_EQ(5u, reader._GetDatMapCount());
    EXPECT_EQ(150000000u, st.tMass);
    reader.Close();
}

TEST(MMapReaderTest, PeptideFileGoneAfterOpenFailsOnReadNamingIt)
{
    suitetest::CScratchDir tmp;
    const SWritten w = WriteHandIndex(tmp.Dir(), TwoDatIndex());
    CMMapPeptideDatReader reader;
    reader.Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, false);
    fs::remove(w.strStem + "1.pep.ex.dat"); // Open checked it; it is mapped on first use
    _PEP_INFO_EX st;
    ASSERT_TRUE(reader.GetByID(st, 0));
    std::string strErr;
    // The failure is caught inside the stdout capture, so the test can also show that the reader
    // prints nothing for this kind of error.
    const std::string strOut = StdoutOf([&] { strErr = CatchFailure([&] { reader.GetByID(st, 5); }).strWhat; });
    EXPECT_EQ("", strOut);
    // The trace grows from the inside out: the mapping step names the file and dat number, then
    // GetByID adds the identifier the caller asked for.
    EXPECT_EQ("\t  at CMMapPeptideDatReader::MapDatFile() Cannot open file!\n\t\t  strFileName = " + w.strStem +
                  "1.pep.ex.dat\n\t\t  tDatNum = 1\n\t  at CMMapPeptideDatReader::GetByID() PEP_INFO_EX\n\t\t  tSQID = 5\n",
              strErr);
    // A failed mapping must not leave the reader believing that some dat file is still mapped; the
    // next read of dat 0 has to work.
    ASSERT_TRUE(reader.GetByID(st, 1)); // dat 0 maps again afterwards
    EXPECT_EQ(60000000u, st.tMass);
}

// ---------------------------------------------------------------------------
// Factories.

TEST(PeptideReaderFactoryTest, KindsByType)
{
    const CPeptideRandomReaderFactory randomFactory;
    const CPeptideReaderFactory factory;
    struct SCase {
        int nType;
        bool bMap;
    };
    // Only type 2 among these gives the memory-mapped reader. Values such as 7 and -1 fall back to
    // the disk reader instead of failing.
    for (const SCase &c : {SCase{0, false}, SCase{1, false}, SCase{2, true}, SCase{7, false}, SCase{-1, false}}) {
        SCOPED_TRACE(c.nType);
        // The factories return a plain pointer that the caller owns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<CRandomPeptideReader> p(randomFactory.GetPeptideReader(static_cast<PeptideFileType>(c.nType)));
        std::unique_ptr<CPeptideReader> q(factory.GetPeptideReader(static_cast<PeptideFileType>(c.nType)));
        EXPECT_EQ(c.bMap, dynamic_cast<CMMapPeptideDatReader *>(p.get()) != nullptr);
        EXPECT_EQ(!c.bMap, dynamic_cast<CDiskPeptideDatReader *>(p.get()) != nullptr);
        EXPECT_EQ(c.bMap, dynamic_cast<CMMapPeptideDatReader *>(q.get()) != nullptr);
        EXPECT_EQ(!c.bMap, dynamic_cast<CDiskPeptideDatReader *>(q.get()) != nullptr);
    }
    // Both readers are alive at the same time, so different addresses prove that each call creates
    // a new object.
    std::unique_ptr<CRandomPeptideReader> a(randomFactory.GetPeptideReader(Peptide_FileType_Index_Disk));
    std::unique_ptr<CRandomPeptideReader> b(randomFactory.GetPeptideReader(Peptide_FileType_Index_Disk));
    EXPECT_NE(a.get(), b.get());
}

// The text types have no reader: both factories throw instead of returning null. The text captured
// in strErr is the same message with one more newline.
TEST(PeptideReaderFactoryTest, TextTypesFailWithoutReader)
{
    for (PeptideFileType e : {Peptide_FileType_Txt_Disk, Peptide_FileType_Txt_Map}) {
        const suitetest::CFailure random = CatchFailure([&] { CPeptideRandomReaderFactory().GetPeptideReader(e); });
        const suitetest::CFailure plain = CatchFailure([&] { CPeptideReaderFactory().GetPeptideReader(e); });
        EXPECT_EQ("\t  at CPeptideRandomReaderFactory::GetPeptideReader() pReader is null\n", random.strWhat);
        EXPECT_EQ("\t  at CPeptideReaderFactory::GetPeptideReader() pReader is null\n", plain.strWhat);
        EXPECT_EQ(random.strWhat + "\n", random.strErr);
        EXPECT_EQ(plain.strWhat + "\n", plain.strErr);
    }
}

TEST(PeptideReaderFactoryTest, ReadersUseableThroughTheInterface)
{
    suitetest::CScratchDir tmp;
    const SWritten w = WriteHandIndex(tmp.Dir(), TwoDatIndex());
    for (PeptideFileType e : {Peptide_FileType_Index_Disk, Peptide_FileType_Index_Map}) {
        std::unique_ptr<CRandomPeptideReader> p(CPeptideRandomReaderFactory().GetPeptideReader(e));
        p->Open(w.strWorkDir); // does nothing
        p->Open(w.strWorkDir, w.strMetaName, false, ProteinIndex::Protein_Random_Default, true);
        // 600 Da is stored for identifiers 1 and 2. The probes go to 3, which is too heavy, and
        // then to 1, which matches. 899 Da lies between 80000000 and 90000000, so the identifier
        // below it, 4, is returned.
        const uint32_t tLo = p->GetIDByMass(600), tHi = p->GetIDByMass(899);
        EXPECT_EQ(1u, tLo);
        EXPECT_EQ(4u, tHi);
        _PEP_SQ_EX st;
        ASSERT_TRUE(p->GetByID(st, tHi));
        EXPECT_EQ(w.vExpect[4].strSQEX, st.strSQ);
        p->Close();
    }
    // Destroyed without ever being opened.
    delete CPeptideRandomReaderFactory().GetPeptideReader(Peptide_FileType_Index_Map);
    // Destruction must cope with a reader that never had files or a mapping, for both factories.
    delete CPeptideReaderFactory().GetPeptideReader(Peptide_FileType_Default);
}

} // namespace
