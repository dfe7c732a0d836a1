// A range larger than a pass is generated, sorted and collapsed in mass windows
// one after the other: any pass size must give the files of one pass (and count each
// weightless peptide once), in both batched flows, with threads, and where the counts
// leave some windows empty.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/builder/RecordLayout.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace suitetest;
using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptide2ProDatCreater;
using PeptideIndex::CRecordLayout;

namespace {

// Proteins of many tryptic peptides, several shared, over a wide mass spread.
std::vector<std::string> Proteins()
{
    const std::string strLetters = "ACDEFGHILMNQSTVWY";
    std::vector<std::string> vProteins(12);
    for (size_t i = 0; i < vProteins.size(); ++i)
        for (size_t j = 0; j < 60; ++j)
            if ((i + j) % 4 != 0)
                vProteins[i] += std::string(3 + j % 23, strLetters[(j * 7 + j / 17) % strLetters.size()]) + "R";
    // Peptides holding a weightless residue, in several ranges and passes: each counted once.
    vProteins.push_back("MAUGESTKCUDEFGHIKLMUNPQSTVWRAAUAAAAAAAAAAAAAAAAAAUKGGUGGGGGGGGGGGGGGGGGGGGGGGGGGUR");
    return vProteins;
}

// The files, and the builder's count of peptides holding a weightless residue as a file of its own.
std::map<std::string, std::string> BuildFiles(int nFlow, uint32_t tCleaveWay, size_t tPassBytes, unsigned tThreads)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", Proteins());
    CPepFilter filter;
    filter.SetMaxMissedClvg(2);
    CPeptide2ProDatCreater creater;
    creater.SetAAListPath(SharePath("aa.ini"));
    creater.SetFilter(&filter);
    creater.SetCleaveWay(tCleaveWay);
    creater.SetMaxMemorySize(tCleaveWay ? 200000 : 6000); // a few ranges, each of several passes below
    creater.SetPassBytes(tPassBytes);
    creater.SetThreads(tThreads);
    CFailure failure;
    StdoutOf([&] {
        failure = CatchFailure([&] {
            creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
            creater.WritePepMassIndexs(0, nFlow);
        });
    });
    EXPECT_FALSE(failure.bThrown) << failure.strWhat;
    EXPECT_GT(creater.GetMassRanges().size(), 2u) << "the budget should give several ranges";
    EXPECT_LT(creater.GetMassRanges().size(), 20u) << "ranges of several passes";
    std::map<std::string, std::string> mapFiles = dir.Contents("db.Trypsin.mono.");
    mapFiles["weightless peptides"] = std::to_string(creater.GetWeightlessPeptides());
    return mapFiles;
}

} // namespace

TEST(BuilderPasses, AnyPassSizeWritesTheSameFiles)
{
    struct Case {
        uint32_t tCleaveWay;
        int nFlow;
        size_t tPassBytes;
        unsigned tThreads;
    };
    // One record a pass: a window per counted fine bin, some of them empty (the counts
    // hold the neighbouring ranges' records too), the first ones too.
    // Under AddressSanitizer a pass per fine bin takes a minute a case: one such case there.
#if defined(__SANITIZE_ADDRESS__)
    const size_t tFew = 240;
#else
    const size_t tFew = 1;
#endif
    const Case vCases[] = {
        {0, 0, 1, 1}, {0, 1, tFew, 1}, {0, 0, 2000, 2}, {0, 1, 2000, 2}, {1, 0, tFew, 1}, {1, 1, 20000, 2},
    };
    std::map<std::pair<uint32_t, int>, std::map<std::string, std::string>> mapWant;
    for (const Case &c : vCases) {
        SCOPED_TRACE("cleave way " + std::to_string(c.tCleaveWay) + ", flow " + std::to_string(c.nFlow) +
                     ", pass bytes " + std::to_string(c.tPassBytes) + ", threads " + std::to_string(c.tThreads));
        auto &want = mapWant[{c.tCleaveWay, c.nFlow}];
        if (want.empty())
            want = BuildFiles(c.nFlow, c.tCleaveWay, 0, 1);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(BuildFiles(c.nFlow, c.tCleaveWay, c.tPassBytes, c.tThreads), want);
    }
}

TEST(BuilderPasses, CutsFallOnFineBinsWithinTheRange)
{
    // Fine bins of 2^4 units from mass 1000: counts 5, 0, 7, 2, 9.
    const std::vector<uint32_t> vtCounts = {5, 0, 7, 2, 9};
    struct Case {
        const char *szName;
        uint32_t tMin, tMax;
        size_t tMaxRecords;
        std::vector<uint32_t> vtWant;
    };
    const Case vCases[] = {
        {"all fits", 1000, 1079, 100, {}},
        {"a bin larger than a pass is not cut", 1000, 1079, 1, {1016, 1048, 1064}},
        {"bins joined up to the limit", 1000, 1079, 9, {1032, 1064}},
        {"only the range's bins", 1040, 1060, 1, {1048}},
        {"a range below the counts", 0, 999, 1, {}},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(CRecordLayout::PassCuts(vtCounts, 1000, 4, c.tMin, c.tMax, c.tMaxRecords), c.vtWant);
    }
}
