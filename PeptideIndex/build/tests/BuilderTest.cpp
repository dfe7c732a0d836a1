#include "DigestedIndex.h"
#include "FailureCapture.h"
#include "IndexFiles.h"
#include "PepCalcFunc.h"
#include "Peptide2ProDatCreater.h"
#include "ScratchDir.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace suitetest;
using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptide2ProDatCreater;

namespace {

// Three proteins with known tryptic peptides (no missed cleavages):
// SAMPLER in 0 and 1; PEPTIDEK in 0 and 2; EPTIDEPK (same mass as PEPTIDEK) in 1;
// LVNELTEFAK in 2.
const std::vector<std::string> kProteins = {"PEPTIDEKSAMPLER", "SAMPLEREPTIDEPK", "PEPTIDEKLVNELTEFAK"};

uint32_t RoundedMass(const std::string &strSQ)
{
    double lf;
    PeptideIndex::CPepCalcFunc().SumSQResiduesMass(lf, strSQ, true);
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<long double>(lf) * 100000 + 0.5L));
}

struct CBuildSetup {
    uint32_t tMemory = 536870912;
    uint32_t tOutTxt = 0;
    uint32_t tCleaveWay = 0;
    unsigned tThreads = 1;
    bool bSkipWeightless = false;
    uint64_t *plWeightless = nullptr; // out: the builder's count of weightless peptides
};

void Build(const CScratchDir &dir, int nFlow, const CBuildSetup &setup, CPepFilter &filter)
{
    CPeptide2ProDatCreater creater;
    creater.SetAAListPath(SharePath("aa.ini"));
    creater.SetFilter(&filter);
    creater.SetCleaveWay(setup.tCleaveWay);
    creater.SetMaxMemorySize(setup.tMemory);
    creater.SetOutTxt(setup.tOutTxt);
    creater.SetThreads(setup.tThreads);
    creater.SetSkipWeightless(setup.bSkipWeightless);
    creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
    creater.WritePepMassIndexs(0, nFlow);
    if (setup.plWeightless)
        *setup.plWeightless = creater.GetWeightlessPeptides();
}

std::string BuildQuietly(const CScratchDir &dir, int nFlow, const CBuildSetup &setup, CPepFilter &filter)
{
    COutputCapture quiet(COutputCapture::EStream::Out);
    return CatchFailure([&] { Build(dir, nFlow, setup, filter); }).strWhat;
}

CPepFilter NoMissFilter()
{
    CPepFilter filter;
    filter.SetMaxMissedClvg(0);
    return filter;
}

} // namespace

class BuilderFlows : public ::testing::TestWithParam<int> {};

TEST_P(BuilderFlows, SharedPeptidesListsOffsetsAndOrder)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    CPepFilter filter = NoMissFilter();
    ASSERT_EQ(BuildQuietly(dir, GetParam(), CBuildSetup(), filter), "");

    PeptideIndex::_META_HEAD head;
    auto vRanges = ReadIndex(dir.Dir(), "db.Trypsin.mono.meta", &head);
    ASSERT_EQ(vRanges.size(), 1u);
    struct Expected {
        const char *szSQ;
        uint32_t tProID, tPos, tListPos;
        std::vector<uint32_t> vtPro;
    };
    // Protein i's residues start at 8 + the lengths and gaps of the proteins before it.
    const Expected expected[] = {
        {"SAMPLER", 0, 8 + 8, 0, {0, 1}},
        {"EPTIDEPK", 1, 31 + 7, 12, {1}},
        {"PEPTIDEK", 0, 8, 20, {0, 2}},
        {"LVNELTEFAK", 2, 54 + 8, 32, {2}},
    };
    ASSERT_EQ(vRanges[0].size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const CIndexedPep &pep = vRanges[0][k];
        SCOPED_TRACE(expected[k].szSQ);
        EXPECT_EQ(pep.strSQ, expected[k].szSQ);
        EXPECT_EQ(pep.stRec.tMass, RoundedMass(expected[k].szSQ));
        EXPECT_EQ(pep.stRec.tProID, expected[k].tProID);
        EXPECT_EQ(pep.stRec.tPos, expected[k].tPos);
        EXPECT_EQ(pep.stRec.tInvertedFilesPos, expected[k].tListPos);
        EXPECT_EQ(pep.stRec.cMiss, 0) << "unique mark cleared";
        EXPECT_EQ(pep.stRec.cDatNum, 0);
        EXPECT_EQ(pep.vtProID, expected[k].vtPro);
    }
    EXPECT_EQ(head.tPepSQNum, 6u);
    EXPECT_EQ(head.tUniquePepSQNum, 4u);
    EXPECT_EQ(head.tIdxNum, 1);
    EXPECT_EQ(head.tMissCleaveSites, 0);
    EXPECT_TRUE(head.bMono);
    EXPECT_TRUE(head.bPep2Pro);
    EXPECT_EQ(head.tMinMass, 40000000u);
    EXPECT_EQ(head.tMaxMass, 1000000000u);
    EXPECT_EQ(head.tMultiplier, 100000u);
}

INSTANTIATE_TEST_SUITE_P(AllFlows, BuilderFlows, ::testing::Values(0, 1, 2));

// Semi-specific and non-specific builds, in every flow that supports them and
// over several ranges, hold exactly what the digestion routines give protein
// by protein. The two ways give different peptides on these proteins, so a
// build that digests the other way fails here.
TEST(Builder, CleaveWaysHoldWhatTheirDigestionGives)
{
    // Few cleavage sites, PEPTIDEK in two proteins, initiator methionines.
    const std::vector<std::string> vProteins = {"MPEPTIDEKAGLVNELTEFAR", "GGSAMPLERWPEPTIDEKY", "MACDEFGHIKLMNPQSTVW"};
    const proteomics_sdk::CEnzyme trypsin("Trypsin", "KR", "P", false);
    struct Case {
        uint32_t tCleaveWay;
        int nFlow;
        uint32_t tMemory;
    } const cases[] = {
        {1, 0, 536870912}, {1, 1, 536870912}, {1, 2, 536870912}, {2, 1, 536870912},
        {1, 0, 2000}, // several ranges
        {2, 1, 4000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("cleave way " + std::to_string(c.tCleaveWay) + ", flow " + std::to_string(c.nFlow) +
                     ", memory " + std::to_string(c.tMemory));
        CScratchDir dir(CScratchDir::ECwd::Enter);
        dir.WriteFasta("db", vProteins);
        CPepFilter filter;
        filter.SetMaxMissedClvg(1);
        const CDigestedIndex expected = DigestIndex(vProteins, c.tCleaveWay, trypsin, filter, true);
        CBuildSetup setup;
        setup.tCleaveWay = c.tCleaveWay;
        setup.tMemory = c.tMemory;
        ASSERT_EQ(BuildQuietly(dir, c.nFlow, setup, filter), "");

        PeptideIndex::_META_HEAD head;
        const auto vRanges = ReadIndex(dir.Dir(), "db.Trypsin.mono.meta", &head);
        EXPECT_EQ(vRanges.size() > 1, c.tMemory < 536870912u) << vRanges.size() << " ranges";
        EXPECT_EQ(Lines(ByMassAndSequence(vRanges)), Lines(expected.vPep));
        EXPECT_EQ(head.tPepSQNum, expected.lGenerated);
        EXPECT_EQ(head.tUniquePepSQNum, expected.vPep.size());
    }
}

// U and J weigh 0 in the built-in table. Every cleave way, flow and number
// of threads counts the generated peptides holding one, and with the option
// leaves them out; the heavy J protein alone fills ranges of a small budget,
// so counts that still held its peptides would leave a range empty.
TEST(Builder, WeightlessPeptidesAreCountedAndLeftOutInEveryWayAndFlow)
{
    const std::vector<std::string> vProteins = {"MPEPTIDEKAGLVNUELTEFAR", "GGSAMPLERWPEPTJDEKY", "MACDEFGHIKLMNPQSTVW",
                                                "SAMPLERUK", "J" + std::string(25, 'W') + "K" + std::string(22, 'W') + "JR"};
    const proteomics_sdk::CEnzyme trypsin("Trypsin", "KR", "P", false);
    struct Case {
        uint32_t tCleaveWay;
        int nFlow;
        uint32_t tMemory;
        unsigned tThreads;
    } const cases[] = {
        {0, 0, 536870912, 1}, {0, 1, 536870912, 2}, {0, 2, 536870912, 1}, {0, 0, 100, 2}, {0, 1, 100, 1},
        {1, 0, 2000, 1},      {1, 1, 2000, 2},      {2, 1, 536870912, 1}, {2, 1, 20000, 2},
    };
    for (const Case &c : cases) {
        CPepFilter filter;
        filter.SetMaxMissedClvg(1);
        const CDigestedIndex all = DigestIndex(vProteins, c.tCleaveWay, trypsin, filter, true);
        ASSERT_GT(all.lWeightless, 0u);
        for (bool bSkip : {false, true}) {
            SCOPED_TRACE("cleave way " + std::to_string(c.tCleaveWay) + ", flow " + std::to_string(c.nFlow) +
                         ", memory " + std::to_string(c.tMemory) + ", threads " + std::to_string(c.tThreads) +
                         (bSkip ? ", left out" : ", kept"));
            CScratchDir dir(CScratchDir::ECwd::Enter);
            dir.WriteFasta("db", vProteins);
            CPepFilter f = filter;
            uint64_t lWeightless = 0;
            CBuildSetup setup;
            setup.tCleaveWay = c.tCleaveWay;
            setup.tMemory = c.tMemory;
            setup.tThreads = c.tThreads;
            setup.bSkipWeightless = bSkip;
            setup.plWeightless = &lWeightless;
            ASSERT_EQ(BuildQuietly(dir, c.nFlow, setup, f), "");
            const CDigestedIndex expected = bSkip ? WithoutWeightless(all) : all;
            PeptideIndex::_META_HEAD head;
            const auto vRanges = ReadIndex(dir.Dir(), "db.Trypsin.mono.meta", &head);
            EXPECT_EQ(vRanges.size() > 1, c.tMemory < 536870912u) << vRanges.size() << " ranges";
            EXPECT_EQ(Lines(ByMassAndSequence(vRanges)), Lines(expected.vPep));
            EXPECT_EQ(head.tPepSQNum, expected.lGenerated);
            EXPECT_EQ(lWeightless, all.lWeightless);
        }
    }
}

TEST(Builder, OneByOneFlowWritesTextCopyOfLists)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    CPepFilter filter = NoMissFilter();
    ASSERT_EQ(BuildQuietly(dir, 2, CBuildSetup(), filter), "");
    EXPECT_EQ(ReadFile(dir.Path("Pep2Pro.txt")), "2\t0\t1\t\n1\t1\t\n2\t0\t2\t\n1\t2\t\n");
}

TEST(Builder, SeveralRangesFromASmallBudget)
{
    // Estimated counts per 10.49-Da bin: 2 (SAMPLER), 3 (PEPTIDEK x2, EPTIDEPK),
    // 1 (LVNELTEFAK). A budget of two records closes a range at every filled bin
    // after the first, and leading empty bins never make a range of their own.
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    CPepFilter filter = NoMissFilter();
    CBuildSetup setup;
    setup.tMemory = 40;
    setup.tOutTxt = 1;
    ASSERT_EQ(BuildQuietly(dir, 0, setup, filter), "");
    PeptideIndex::_META_HEAD head;
    auto vRanges = ReadIndex(dir.Dir(), "db.Trypsin.mono.meta", &head);
    ASSERT_EQ(vRanges.size(), 3u);
    const std::vector<std::vector<std::string>> expected = {
        {"SAMPLER"}, {"EPTIDEPK", "PEPTIDEK"}, {"LVNELTEFAK"}};
    for (size_t d = 0; d < 3; ++d) {
        ASSERT_EQ(vRanges[d].size(), expected[d].size());
        for (size_t k = 0; k < expected[d].size(); ++k) {
            EXPECT_EQ(vRanges[d][k].strSQ, expected[d][k]);
            EXPECT_EQ(vRanges[d][k].stRec.cDatNum, d);
        }
        EXPECT_EQ(vRanges[d][0].stRec.tInvertedFilesPos, 0u) << "list offsets restart per range";
    }
    EXPECT_EQ(head.tIdxNum, 3);
    EXPECT_EQ(head.tPepSQNum, 6u);
    EXPECT_EQ(head.tUniquePepSQNum, 4u);

    PeptideIndex::CMetaReader meta;
    meta.Load(dir.Dir(), "db.Trypsin.mono.meta");
    const auto &items = meta.GetMetaItems();
    EXPECT_EQ(items[0].tMinMass, 40000000u);
    EXPECT_EQ(items[0].tMaxMass, items[1].tMinMass);
    EXPECT_EQ(items[1].tPepSQNum, 3u);
    EXPECT_EQ(items[1].tUniquePepSQNum, 2u);
    EXPECT_EQ(items[2].tMaxMass, 1000000000u);
    // Ranges start on bin bounds (10.48576 Da), and the filter keeps the last range's window.
    EXPECT_EQ(static_cast<uint32_t>(filter.GetMinPepMass() * 100000), items[2].tMinMass);
    EXPECT_EQ((items[1].tMinMass - 40000000u) % 1048576u, 0u);
    EXPECT_EQ(filter.GetMaxPepMass(), 10000.0);
    meta.CloseFile();

    // With dump 1 NP.txt ends up holding the last range's distinct peptides.
    EXPECT_EQ(ReadFile("NP.txt"), std::to_string(RoundedMass("LVNELTEFAK")) + "\t\tLVNELTEFAK\t\t2\t\t128\t\t0\n");
    std::string strLog = ReadFile("Peptide2ProDatCreaterDebug.txt");
    EXPECT_NE(strLog.find("\n[MassRangeAndPepNum]\nm_vdfMassRange.size() = 4\nm_vdfMassRange[0] = 400.000000\n"),
              std::string::npos);
    EXPECT_NE(strLog.find("\n[WritePepMassDat2]\n"), std::string::npos);
}

TEST(Builder, AllDumpsWithFourAndTagLines)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", {"SAMPLERSAMPLER"});
    CPepFilter filter = NoMissFilter();
    CBuildSetup setup;
    setup.tOutTxt = 4;
    ASSERT_EQ(BuildQuietly(dir, 1, setup, filter), "");
    std::string strUnsorted = ReadFile("UnsortRP.txt");
    std::string strSorted = ReadFile("RP.txt");
    std::string strUnique = ReadFile("NP.txt");
    std::string strMass = std::to_string(RoundedMass("SAMPLER"));
    // Two generated records (proteins 0 twice), one distinct; tag lines carry the tag.
    EXPECT_EQ(std::count(strUnsorted.begin(), strUnsorted.end(), '\n'), 2);
    EXPECT_EQ(strSorted.substr(0, strMass.size() + 11), strMass + "\t\tSAMPLER\t\t");
    EXPECT_EQ(std::count(strUnique.begin(), strUnique.end(), '\n'), 1);
    EXPECT_NE(strUnique.find("\t\t0\t\t128\t\t0\t\t"), std::string::npos);
}

TEST(Builder, EmptyRangeAndBadSettingsFail)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", {"GGGK"}); // no peptide of 400 Da
    CPepFilter filter;
    std::string strWhat = BuildQuietly(dir, 0, CBuildSetup(), filter);
    EXPECT_NE(strWhat.find("\t  at CPeptide2ProDatCreater::_DeleteRePeptidesFlow1() Empty m_vsDatBlock\n"),
              std::string::npos)
        << strWhat;
    EXPECT_NE(strWhat.find("\t  at CPeptide2ProDatCreater::WritePepMassIndexs() \n\t\t  nDatsFlow = 0\n"),
              std::string::npos);
    EXPECT_FALSE(Exists(dir.Path("db.Trypsin.mono.meta")));

    CPeptide2ProDatCreater creater;
    testing::internal::CaptureStderr();
    EXPECT_THROW(creater.SetCleaveWay(3), std::runtime_error);
    EXPECT_THROW(creater.SetFilter(nullptr), std::runtime_error);
    EXPECT_THROW(creater.SetAAListPath("/nonexistent/aa.ini"), std::runtime_error);
    std::string strErr = testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("SetCleaveWay() CleaveWay should smaller than 3!"), std::string::npos);
    EXPECT_NE(strErr.find("SetAAListPath() Cannot find aa.ini!"), std::string::npos);
    EXPECT_EQ(creater.GetCleaveWay(), 0u);
    EXPECT_EQ(creater.GetFilter(), nullptr);
}

TEST(Builder, TooManyRangesAreRefusedBeforeWriting)
{
    // A budget of one record closes a range at every bin that holds peptides.
    CScratchDir dir(CScratchDir::ECwd::Enter);
    // Tryptic peptides X..XK of one letter each: hundreds of masses, most in bins of their own.
    std::string strSQ;
    for (char c : std::string("AGSVTLNDE"))
        for (int n = 4; n < 60; ++n)
            strSQ += std::string(static_cast<size_t>(n), c) + "K";
    dir.WriteFasta("db", {strSQ});
    CPepFilter filter = NoMissFilter();
    filter.SetMaxPepLength(100);
    CBuildSetup setup;
    setup.tMemory = 20;
    std::string strWhat = BuildQuietly(dir, 0, setup, filter);
    // Refused at the counting pass, with the format's other limits.
    EXPECT_NE(strWhat.find("mass ranges, more than the 255 an index can number; raise --memory"), std::string::npos)
        << strWhat;
    EXPECT_FALSE(Exists(dir.Path("db.Trypsin.mono.0.pep.ex.dat")));
}

TEST(Builder, FailedRebuildLeavesNoStaleMeta)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    CPepFilter filter = NoMissFilter();
    ASSERT_EQ(BuildQuietly(dir, 0, CBuildSetup(), filter), "");
    ASSERT_TRUE(Exists(dir.Path("db.Trypsin.mono.meta")));
    // Range 0's protein-list file cannot be created: the rebuild fails after
    // replacing nothing that the old meta file could still describe.
    std::remove(dir.Path("db.Trypsin.mono.0.pep2pro.dat").c_str());
    ASSERT_EQ(mkdir(dir.Path("db.Trypsin.mono.0.pep2pro.dat").c_str(), 0700), 0);
    CPepFilter filter2 = NoMissFilter();
    std::string strWhat = BuildQuietly(dir, 0, CBuildSetup(), filter2);
    EXPECT_NE(strWhat.find("CIndexFile::Open() Cannot open file!"), std::string::npos) << strWhat;
    EXPECT_FALSE(Exists(dir.Path("db.Trypsin.mono.meta")));
    EXPECT_FALSE(Exists(dir.Path("db.Trypsin.mono.meta.txt")));
}

TEST(Builder, WriteErrorsFailTheBuild)
{
    if (!Exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    ASSERT_EQ(symlink("/dev/full", dir.Path("db.Trypsin.mono.0.pep.ex.dat").c_str()), 0);
    CPepFilter filter = NoMissFilter();
    std::string strWhat = BuildQuietly(dir, 0, CBuildSetup(), filter);
    EXPECT_NE(strWhat.find("Cannot write file!"), std::string::npos) << strWhat;
    EXPECT_FALSE(Exists(dir.Path("db.Trypsin.mono.meta")));
}

TEST(Builder, AverageMassBuildCountsWithAverageMasses)
{
    // AAASSK lies in one 10.49-Da bin by its monoisotopic mass and in the next
    // by its average mass, which SVTTK occupies by both. Counted with the wrong
    // masses, a two-record budget would cut a range holding only AAASSK's
    // monoisotopic estimate, and the average-mass build would find it empty.
    // Counting with the build's own masses keeps both in one range.
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", {"AAASSK", "SVTTK"});
    CPepFilter filter = NoMissFilter();
    CPeptide2ProDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetMaxMemorySize(39); // less than the two estimated records
    COutputCapture quiet(COutputCapture::EStream::Out);
    const CFailure failure = CatchFailure([&] {
        creater.Load(dir.Dir().c_str(), "db", "Trypsin", false, ProteinIndex::Protein_Random_Index_Memory);
        creater.WritePepMassIndexs(0, 0);
    });
    quiet.Stop();
    EXPECT_EQ(failure.strWhat, "");
    PeptideIndex::_META_HEAD head;
    auto vRanges = ReadIndex(dir.Dir(), "db.Trypsin.avrg.meta", &head);
    EXPECT_EQ(head.tUniquePepSQNum, 2u);
    EXPECT_FALSE(head.bMono);
}
