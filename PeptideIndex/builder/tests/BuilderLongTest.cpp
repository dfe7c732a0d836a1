// Whole-proteome builds of the real database shipped by Debian's mmseqs2-examples.
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>

using namespace suitetest;

namespace {

// All peptides of an index, ranges concatenated, read straight from its files.
struct CFlatIndex {
    // tInvertedFilesPos in these records is a byte offset into the list file of the record's own
    // range, so a record is only meaningful together with the range that vtRangeStart places it
    // in.
    std::vector<PeptideIndex::_PEP_INFO_EX> vRec;
    std::vector<size_t> vtRangeStart; // first record of each range
    std::vector<std::string> vstrLists; // per range, the raw ".pep2pro.dat"

    std::string_view List(size_t k) const
    {
        // The first range start beyond k, less one, is the range holding k: starts {0, 5, 9} and k
        // = 5 give 2 - 1 = 1. Where an empty range repeats a start, the last of the equal starts
        // wins, which is the range that has the record.
        size_t d = std::upper_bound(vtRangeStart.begin(), vtRangeStart.end(), k) - vtRangeStart.begin() - 1;
        const std::string &s = vstrLists[d];
        uint32_t tPos = vRec[k].tInvertedFilesPos;
        uint32_t tNum = PeptideIndex::GetU32LE(reinterpret_cast<const unsigned char *>(s.data()) + tPos);
        // A list is a 32-bit count followed by that many 4-byte entries, so three entries take 4 +
        // 12 = 16 bytes. The count stays in the view, so comparing two views compares length and
        // entries at once. The view points into vstrLists and lives no longer than the index.
        return std::string_view(s).substr(tPos, 4 + 4 * size_t(tNum));
    }
};

// File names are made by plain concatenation, so strDir must end with a slash.
CFlatIndex ReadFlat(const std::string &strDir)
{
    PeptideIndex::CMetaReader meta;
    meta.Load(strDir, "DB.Trypsin.mono.meta");
    CFlatIndex idx;
    for (size_t d = 0; d < meta.GetMetaItems().size(); ++d) {
        std::string strBase = strDir + "DB.Trypsin.mono." + std::to_string(d);
        std::string strDat = ReadFile(strBase + ".pep.ex.dat");
        // Taken before the range's records are appended, so it is the index its first record will
        // get.
        idx.vtRangeStart.push_back(idx.vRec.size());
        // Records lie 19 bytes apart on disk; the bound stops the loop before a tail too short to
        // decode.
        for (size_t k = 0; k + 19 <= strDat.size(); k += 19) {
            idx.vRec.emplace_back();
            PeptideIndex::DecodePepInfoEx(reinterpret_cast<const unsigned char *>(strDat.data()) + k, idx.vRec.back());
        }
        idx.vstrLists.push_back(ReadFile(strBase + ".pep2pro.dat"));
    }
    meta.CloseFile();
    return idx;
}

void BuildDB(const std::string &strDir, int nFlow, uint32_t tMemory, unsigned tThreads = 1)
{
    // Declared before the creater, which is given its address, so it is destroyed after it.
    PeptideIndex::CPepFilter filter;
    PeptideIndex::CPeptide2ProDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetMaxMemorySize(tMemory);
    creater.SetThreads(tThreads);
    testing::internal::CaptureStdout();
    creater.Load(strDir.c_str(), "DB", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
    creater.WritePepMassIndexs(0, nFlow);
    // Ends the capture begun above and drops the text; gtest allows one stdout capture at a time,
    // so the next build depends on this call.
    testing::internal::GetCapturedStdout();
}

class BuilderOnProteome : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT in SetUp also keeps the test body from running.
        if (!Exists(ProteomeFastaGz()))
            GTEST_SKIP() << ProteomeFastaGz() << " missing (Debian package mmseqs2-examples)";
        m_pDir = std::make_unique<CScratchDir>(CScratchDir::ECwd::Enter);
        // Builds write files of the same names, so each gets a directory with its own copy of the
        // database.
        for (const char *sz : {"seq", "tag", "small", "threads"}) {
            std::filesystem::create_directories(m_pDir->Path(sz));
            ASSERT_TRUE(Gunzip(ProteomeFastaGz(), m_pDir->Path(sz) + "/DB.fasta"));
        }
        m_pStore.reset(
            ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Index_Memory));
        m_pStore->Open(m_pDir->Path("seq/"), "DB");
    }
    // Looks up a record of whichever index through the store opened on "seq/". This holds because
    // the directories are unpacked from one database, so a position means the same residues in
    // each.
    std::string_view SQ(const PeptideIndex::_PEP_INFO_EX &rec) const { return m_pStore->PeekPepSQ(rec.tPos, rec.cLen); }

    std::unique_ptr<CScratchDir> m_pDir;
    std::unique_ptr<ProteinIndex::CRandomReader> m_pStore;
};

} // namespace

TEST_F(BuilderOnProteome, TagFlowAndSequenceFlowAgreeAndRangesDoNotChangeTheIndex)
{
    BuildDB(m_pDir->Path("seq/"), 0, 536870912);
    BuildDB(m_pDir->Path("tag/"), 1, 536870912);
    BuildDB(m_pDir->Path("small/"), 0, 16 * 1048576);
    // Two threads counting, generating and sorting: the same files.
    BuildDB(m_pDir->Path("threads/"), 0, 16 * 1048576, 2);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files; the name is
    // enough to find the culprit.
    for (const auto &entry : std::filesystem::directory_iterator(m_pDir->Path("small/"))) {
        const std::string strName = entry.path().filename().string();
        if (strName.rfind("DB.Trypsin", 0) == 0) {
            EXPECT_TRUE(ReadFile(entry.path().string()) == ReadFile(m_pDir->Path("threads/") + strName)) << strName;
        }
    }
    CFlatIndex seq = ReadFlat(m_pDir->Path("seq/"));
    CFlatIndex tag = ReadFlat(m_pDir->Path("tag/"));
    CFlatIndex small = ReadFlat(m_pDir->Path("small/"));
    // The comparisons below take seq as the unsplit reference, so the large budget has to leave it
    // in one range.
    ASSERT_EQ(seq.vtRangeStart.size(), 1u);
    ASSERT_GT(small.vtRangeStart.size(), 2u) << "a 16 MiB budget must split the index";

    // The tag flow orders equal masses by tag; order them by sequence to compare.
    std::vector<size_t> vOrder(tag.vRec.size());
    for (size_t k = 0; k < vOrder.size(); ++k)
        vOrder[k] = k;
    // Sorts indices rather than records: tag.List() finds a record's range by its place in vRec,
    // which moving the records would break.
    std::sort(vOrder.begin(), vOrder.end(), [&](size_t a, size_t b) {
        const auto &x = tag.vRec[a], &y = tag.vRec[b];
        return x.tMass != y.tMass ? x.tMass < y.tMass : SQ(x) < SQ(y);
    });
    // Fatal, since the loop below uses one k for both vRec and vOrder.
    ASSERT_EQ(tag.vRec.size(), seq.vRec.size()) << "tags collided on real data or split a peptide";
    size_t tMismatch = 0;
    for (size_t k = 0; k < seq.vRec.size() && tMismatch < 10; ++k) {
        const auto &s = seq.vRec[k], &t = tag.vRec[vOrder[k]];
        // The same occurrence represents each peptide in both flows: its first one.
        if (s.tMass != t.tMass || SQ(s) != SQ(t) || seq.List(k) != tag.List(vOrder[k]) || s.tProID != t.tProID ||
            s.tPos != t.tPos) {
            ADD_FAILURE() << "peptide " << k << ": " << SQ(s) << " vs " << SQ(t);
            ++tMismatch;
        }
    }

    // Split build: same peptides, same order, same lists; a peptide on a range
    // bound may appear at the end of one range and the start of the next.
    size_t j = 0;
    tMismatch = 0;
    // j walks the unsplit index and k the split one. With A B C against ranges [A B] [B C], the
    // second B opens a range and equals the record before j, so it is skipped and j stays at C;
    // both walks then end together.
    for (size_t k = 0; k < small.vRec.size() && tMismatch < 10; ++k) {
        const auto &m = small.vRec[k];
        bool bRangeStart = std::binary_search(small.vtRangeStart.begin(), small.vtRangeStart.end(), k);
        if (bRangeStart && k > 0 && j > 0 && seq.vRec[j - 1].tMass == m.tMass && SQ(seq.vRec[j - 1]) == SQ(m))
            continue;
        // The size test comes first so that a split build with surplus records fails here instead
        // of reading past the end of seq.
        if (j >= seq.vRec.size() || seq.vRec[j].tMass != m.tMass || SQ(seq.vRec[j]) != SQ(m) ||
            seq.vRec[j].tPos != m.tPos || seq.vRec[j].tProID != m.tProID || seq.List(j) != small.List(k)) {
            ADD_FAILURE() << "split build differs at " << k;
            ++tMismatch;
        }
        EXPECT_EQ(m.cDatNum, std::upper_bound(small.vtRangeStart.begin(), small.vtRangeStart.end(), k) -
                                 small.vtRangeStart.begin() - 1);
        ++j;
    }
    // The loop runs over the split build only, so peptides missing from its end show up here, as j
    // falling short.
    EXPECT_EQ(j, seq.vRec.size());
}
