// The batched flows gather protein lists and write them every N lists: any
// batch size must give the bytes of one write per range, over several ranges,
// also with threads (records placed by mass bin, range files written on a
// thread of their own while the lists are built).
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace suitetest;
using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptide2ProDatCreater;

namespace {

// 40 distinct tryptic peptides (one residue repeated, then K), each in about
// two thirds of eight proteins: lists of several lengths.
std::vector<std::string> Proteins()
{
    const std::string strLetters = "ACDEFGHILMNQSTVWY"; // no cleavage or blocking residue
    std::vector<std::string> vProteins(8);
    for (size_t i = 0; i < vProteins.size(); ++i)
        for (size_t j = 0; j < 40; ++j)
            if ((i + j) % 3 != 0)
                vProteins[i] += std::string(6 + j / strLetters.size(), strLetters[j % strLetters.size()]) + "K";
    return vProteins;
}

// Every file of the index, by name, with its bytes.
std::map<std::string, std::string> BuildFiles(int nFlow, uint32_t tBatch, unsigned tThreads = 1)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", Proteins());
    CPepFilter filter;
    filter.SetMaxMissedClvg(0);
    CPeptide2ProDatCreater creater;
    creater.SetAAListPath(SharePath("aa.ini"));
    creater.SetFilter(&filter);
    creater.SetMaxMemorySize(1000); // several ranges
    if (tBatch)
        creater.SetPep2ProBatchSize(tBatch);
    creater.SetThreads(tThreads);
    CFailure failure;
    StdoutOf([&] {
        failure = CatchFailure([&] {
            creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
            creater.WritePepMassIndexs(0, nFlow);
        });
    });
    EXPECT_FALSE(failure.bThrown) << failure.strWhat;
    EXPECT_GT(creater.GetMassRanges().size(), 3u) << "the budget should give several ranges";
    return dir.Contents("db.Trypsin.mono.");
}

} // namespace

TEST(BuilderBatch, AnyBatchSizeWritesTheSameFiles)
{
    // The one-by-one flow writes each list as it comes: the sequence flow's reference.
    const std::map<int, std::map<std::string, std::string>> mapWant = {{0, BuildFiles(2, 0)}, {1, BuildFiles(1, 0)}};
    for (int nFlow : {0, 1}) {
        const auto &want = mapWant.at(nFlow);
        ASSERT_FALSE(want.empty());
        for (uint32_t tBatch : {1u, 2u, 3u, 7u}) {
            for (unsigned tThreads : {1u, 2u}) {
                SCOPED_TRACE("flow " + std::to_string(nFlow) + ", batch " + std::to_string(tBatch) + ", threads " +
                             std::to_string(tThreads));
                const auto got = BuildFiles(nFlow, tBatch, tThreads);
                EXPECT_EQ(got.size(), want.size());
                for (const auto &file : want)
                    EXPECT_TRUE(got.count(file.first) && got.at(file.first) == file.second) << file.first;
            }
        }
    }
}

TEST(BuilderBatch, ZeroBatchSizeIsRefused)
{
    CPeptide2ProDatCreater creater;
    const CFailure failure = CatchFailure([&] { creater.SetPep2ProBatchSize(0); });
    EXPECT_TRUE(failure.bThrown);
    EXPECT_NE(failure.strWhat.find("SetPep2ProBatchSize() Batch size should not be zero!"), std::string::npos);
    EXPECT_EQ(creater.GetPep2ProBatchSize(), 2097152u);
}
