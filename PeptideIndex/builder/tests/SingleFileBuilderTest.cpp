/*
 * Each test runs a whole build in a scratch directory: it writes a small FASTA called db, hands a
 * filter to the builder, loads the proteins, writes the mass indexes, and then checks the files on
 * disk. Records in a ".pep.dat" file carry a position and a length instead of letters, so
 * ReadPepDat needs the protein store of the same build and has to run while that directory is
 * still current. The ".meta" file is the second witness: its counts and mass bounds are compared
 * with the records read back and with the ranges the builder reports.
 */
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/builder/PeptideDatCreater.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

using namespace suitetest;
using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptideDatCreater;

namespace {

// Distinct peptides of one ".pep.dat" file: (mass, sequence, cMiss byte).
std::vector<std::tuple<uint32_t, std::string, int>> ReadPepDat(const std::string &strDir, const std::string &strFile)
{
    std::unique_ptr<ProteinIndex::CRandomReader> pStore(
        ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Default));
    pStore->Open(strDir, "db");
    std::string strDat = ReadFile(strDir + strFile);
    // EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one. After a failure here the loop still reads only whole 10-byte
    // records: 25 bytes would give two, and an empty file gives an empty result.
    EXPECT_EQ(strDat.size() % 10, 0u);
    std::vector<std::tuple<uint32_t, std::string, int>> v;
    for (size_t k = 0; k + 10 <= strDat.size(); k += 10) {
        PeptideIndex::_PEP_INFO rec;
        PeptideIndex::DecodePepInfo(reinterpret_cast<const unsigned char *>(strDat.data()) + k, rec);
        std::string strSQ;
        pStore->ReadPepSQ(strSQ, rec.tPos, rec.cLen);
        v.emplace_back(rec.tMass, strSQ, rec.cMiss);
    }
    return v;
}

} // namespace

// SAMPLER ends the first protein and starts the second, so it is generated twice but must be
// stored once. The list of sequences is compared unsorted, which also pins the ascending mass
// order of the file.
TEST(SingleFileBuilder, SharedPeptideIsWrittenOnceWithItsMark)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", {"PEPTIDEKSAMPLER", "SAMPLERLVNELTEFAK"});
    CPepFilter filter;
    CPeptideDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetFilter(nullptr);
    EXPECT_EQ(creater.GetFilter(), &filter) << "a null filter is ignored";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Default));
    ASSERT_TRUE(creater.WritePepMassIndexs(1));
    testing::internal::GetCapturedStdout();
    // The name is built from the database, the enzyme, "mono" or "avrg" after the flag given to
    // Load, and the number of the mass range, counted from 0.
    auto v = ReadPepDat(dir.Dir(), "db.Trypsin.mono.0.pep.dat");
    std::vector<std::string> vSQ;
    for (auto &t : v) {
        vSQ.push_back(std::get<1>(t));
        // Only the top bit is tested, as the other bits of the byte may differ between peptides.
        EXPECT_EQ(std::get<2>(t) & 0x80, 0x80) << "written with the unique mark";
    }
    // Three missed cleavages: the joined peptides come too.
    EXPECT_EQ(vSQ, (std::vector<std::string>{"SAMPLER", "PEPTIDEK", "LVNELTEFAK", "PEPTIDEKSAMPLER",
                                             "SAMPLERLVNELTEFAK"}));
    PeptideIndex::CMetaReader meta;
    meta.Load(dir.Dir(), "db.Trypsin.mono.meta");
    EXPECT_FALSE(meta.GetMetaHead().bPep2Pro);
    // Each protein yields its two pieces and their join, 3 + 3 = 6 generated peptides; the second
    // SAMPLER drops out, leaving 5.
    EXPECT_EQ(meta.GetMetaHead().tUniquePepSQNum, 5u);
    EXPECT_EQ(meta.GetMetaItems().at(0).tPepSQNum, 6u);
    meta.CloseFile();
}

// With a budget of 12 bytes, room for a single 10-byte record, the bounds fall on whole thousands
// of Da between the filter's limits: 400 to 1000, 1000 to 2000, and a last range cut off at 2500.
TEST(SingleFileBuilder, FixedStepRangesStartAtTheFilterMinimum)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", {"PEPTIDEKSAMPLERLVNELTEFAK" + std::string(40, 'G') + "K"});
    CPepFilter filter;
    filter.SetMaxPepMass(2500.0);
    CPeptideDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetMaxMemorySize(12); // too small for the estimate: fixed-width ranges
    testing::internal::CaptureStdout();
    creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Default);
    ASSERT_TRUE(creater.WritePepMassIndexs(0));
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(creater.GetMassRanges(), (std::vector<double>{400.0, 1000.0, 2000.0, 2500.0}));
    PeptideIndex::CMetaReader meta;
    meta.Load(dir.Dir(), "db.Trypsin.mono.meta");
    ASSERT_EQ(meta.GetMetaItems().size(), 3u);
    // Masses are stored as integers, 100000 to the Da, so 400 Da reads 40000000. Neighbouring
    // ranges share their bound.
    EXPECT_EQ(meta.GetMetaItems()[0].tMinMass, 40000000u);
    EXPECT_EQ(meta.GetMetaItems()[1].tMinMass, 100000000u);
    EXPECT_EQ(meta.GetMetaItems()[2].tMaxMass, 250000000u);
    meta.CloseFile();
    // SAMPLER, PEPTIDEK in range 0; the 40-G peptide weighs 2409 Da, range 2;
    // range 1 holds the joined peptides up to 2000 Da.
    auto v0 = ReadPepDat(dir.Dir(), "db.Trypsin.mono.0.pep.dat");
    ASSERT_EQ(v0.size(), 2u);
    EXPECT_EQ(std::get<1>(v0[0]), "SAMPLER");
    auto v2 = ReadPepDat(dir.Dir(), "db.Trypsin.mono.2.pep.dat");
    ASSERT_FALSE(v2.empty());
    EXPECT_EQ(std::get<1>(v2[0]), std::string(40, 'G') + "K");
}

// Equal peptides have equal mass and so land in the same range, which is why removing duplicates
// range by range must give the same result as one big range. The proteins share pieces such as
// SAMPLER and DAHK to put this to the test.
TEST(SingleFileBuilder, SmallBudgetSplitsThePeptidesOverRangesWithoutLosingAny)
{
    const std::vector<std::string> vProteins = {"PEPTIDEKSAMPLERLVNELTEFAK", "MKWVTFISLLLLFSSAYSRGVFRRDAHKSEVAHRFK",
                                                "SAMPLERWWKGGGGGGGGGGKACDEFGHIKLMNPQR", "DAHKSEVAHRFKDLGEENFK"};
    // Budget in bytes of 10-byte records: the one-range build, then ranges of
    // about 20 estimated peptides each.
    auto fnBuild = [&](uint32_t tMemory, std::vector<double> &vdfRanges) {
        CScratchDir dir(CScratchDir::ECwd::Enter);
        dir.WriteFasta("db", vProteins);
        CPepFilter filter;
        CPeptideDatCreater creater;
        creater.SetFilter(&filter);
        creater.SetMaxMemorySize(tMemory);
        COutputCapture quiet(COutputCapture::EStream::Out);
        creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Default);
        EXPECT_TRUE(creater.WritePepMassIndexs(1));
        quiet.Stop();
        vdfRanges = creater.GetMassRanges();
        PeptideIndex::CMetaReader meta;
        meta.Load(dir.Dir(), "db.Trypsin.mono.meta");
        const auto &vItems = meta.GetMetaItems();
        EXPECT_EQ(vItems.size() + 1, vdfRanges.size());
        std::vector<std::tuple<uint32_t, std::string, int>> vAll;
        uint32_t tUnique = 0, tGenerated = 0;
        for (size_t d = 0; d < vItems.size(); ++d) {
            SCOPED_TRACE("range " + std::to_string(d));
            // The bound is cut to an integer, not rounded, so a fractional bound stored with
            // rounding could differ by one here.
            EXPECT_EQ(vItems[d].tMinMass, static_cast<uint32_t>(vdfRanges[d] * 100000));
            EXPECT_EQ(vItems[d].tMaxMass, static_cast<uint32_t>(vdfRanges[d + 1] * 100000));
            const auto vRange = ReadPepDat(dir.Dir(), "db.Trypsin.mono." + std::to_string(d) + ".pep.dat");
            EXPECT_EQ(vRange.size(), vItems[d].tUniquePepSQNum);
            for (const auto &pep : vRange) {
                // Both ends are inclusive, so a peptide exactly on a shared bound passes in either
                // range. One written to both would show up in the comparison with the one-range
                // build below.
                EXPECT_GE(std::get<0>(pep), vItems[d].tMinMass) << std::get<1>(pep);
                EXPECT_LE(std::get<0>(pep), vItems[d].tMaxMass) << std::get<1>(pep);
            }
            vAll.insert(vAll.end(), vRange.begin(), vRange.end());
            tUnique += vItems[d].tUniquePepSQNum;
            tGenerated += vItems[d].tPepSQNum;
        }
        EXPECT_EQ(meta.GetMetaHead().tUniquePepSQNum, tUnique);
        EXPECT_EQ(meta.GetMetaHead().tPepSQNum, tGenerated);
        meta.CloseFile();
        return std::make_pair(vAll, tGenerated);
    };
    std::vector<double> vdfOne, vdfSplit;
    const auto one = fnBuild(536870912, vdfOne);
    // 200 bytes hold 20 records of 10 bytes.
    const auto split = fnBuild(200, vdfSplit);
    EXPECT_EQ(vdfOne, (std::vector<double>{400.0, 10000.0}));
    ASSERT_GT(vdfSplit.size(), 3u) << "the budget must split the index";
    EXPECT_EQ(vdfSplit.front(), 400.0);
    EXPECT_EQ(vdfSplit.back(), 10000.0);
    EXPECT_TRUE(std::is_sorted(vdfSplit.begin(), vdfSplit.end()));
    // Together with the sort check this makes the bounds strictly rising.
    EXPECT_EQ(std::adjacent_find(vdfSplit.begin(), vdfSplit.end()), vdfSplit.end()) << "no empty range";
    // More than 20 distinct peptides means the small budget could not have held them all at once.
    ASSERT_GT(one.first.size(), 20u);
    EXPECT_EQ(split.first, one.first) << "the ranges together hold the one-range build, in order";
    EXPECT_EQ(split.second, one.second);
}

// GGGK weighs about 317 Da, below the 400 Da where the range starts, so nothing is left to write.
// The build must still succeed and leave an empty record file and a meta file.
TEST(SingleFileBuilder, EmptyRangeIsReportedAndTheBuildGoesOn)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", {"GGGK"});
    CPepFilter filter;
    CPeptideDatCreater creater;
    creater.SetFilter(&filter);
    testing::internal::CaptureStdout();
    creater.Load(dir.Dir().c_str(), "db", "Trypsin", false, ProteinIndex::Protein_Random_Default);
    EXPECT_TRUE(creater.WritePepMassIndexs(1));
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find("No peptide here in m_vsDatBlock!\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.Path("db.Trypsin.avrg.0.pep.dat")), "");
    EXPECT_TRUE(Exists(dir.Path("db.Trypsin.avrg.meta")));
}

// The single-file builder counts the peptides holding U or J (weightless in the
// built-in table) and, asked to, leaves them out; the rest stays as it was.
TEST(SingleFileBuilder, WeightlessPeptidesAreCountedAndLeftOut)
{
    auto fnBuild = [](bool bSkip, uint64_t &lWeightless) {
        CScratchDir dir(CScratchDir::ECwd::Enter);
        // JJJJWWWWK gets about 890 Da from its other residues and SAMPUER about 689, so both pass
        // the 400 Da minimum although J and U add nothing.
        dir.WriteFasta("db", {"PEPTIDEKSAMPLER", "SAMPUERLVNELTEFAK", "JJJJWWWWK"});
        CPepFilter filter;
        CPeptideDatCreater creater;
        creater.SetFilter(&filter);
        creater.SetSkipWeightless(bSkip);
        COutputCapture quiet(COutputCapture::EStream::Out);
        creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Default);
        EXPECT_TRUE(creater.WritePepMassIndexs(1));
        lWeightless = creater.GetWeightlessPeptides();
        std::vector<std::string> vSQ;
        for (const auto &t : ReadPepDat(dir.Dir(), "db.Trypsin.mono.0.pep.dat"))
            vSQ.push_back(std::get<1>(t));
        // Sorted by letters, so the check does not depend on where weightless residues put a
        // peptide in mass order.
        std::sort(vSQ.begin(), vSQ.end());
        return vSQ;
    };
    uint64_t lKept = 0, lLeftOut = 0;
    const std::vector<std::string> vAll = fnBuild(false, lKept);
    const std::vector<std::string> vSkipped = fnBuild(true, lLeftOut);
    EXPECT_EQ(vAll, (std::vector<std::string>{"JJJJWWWWK", "LVNELTEFAK", "PEPTIDEK", "PEPTIDEKSAMPLER", "SAMPLER",
                                              "SAMPUER", "SAMPUERLVNELTEFAK"}));
    EXPECT_EQ(vSkipped, (std::vector<std::string>{"LVNELTEFAK", "PEPTIDEK", "PEPTIDEKSAMPLER", "SAMPLER"}));
    // SAMPUER, SAMPUERLVNELTEFAK and JJJJWWWWK are counted whether they are kept or left out.
    EXPECT_EQ(lKept, 3u);
    EXPECT_EQ(lLeftOut, 3u);
}
