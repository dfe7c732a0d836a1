/*
 * Builds small databases with the single-file builder in scratch folders and checks what lands on
 * disk. Each test writes a FASTA file, loads it, writes the index with standard output captured,
 * then reads the results back. Peptide records hold a position and a length instead of residues,
 * so ReadPepDat joins them with the protein store to recover sequences. The meta file is checked
 * for counts and mass bounds.
 */
#include "BuilderTestUtil.h"
#include "PeptideDatCreater.h"

#include <gtest/gtest.h>

using namespace buildertest;
using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptideDatCreater;

namespace {

// Distinct peptides of one ".pep.dat" file: (mass, sequence, cMiss byte).
std::vector<std::tuple<uint32_t, std::string, int>> ReadPepDat(const std::string &strDir, const std::string &strFile)
{
    std::unique_ptr<ProteinIndex::CRandomReader> pStore(
        ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Default));
    pStore->Open(strDir, "db");
    // Joined without a separator, so strDir must end in one.
    std::string strDat = ReadFile(strDir + strFile);
    EXPECT_EQ(strDat.size() % 10, 0u);
    std::vector<std::tuple<uint32_t, std::string, int>> v;
    // Testing k + 10 against the size keeps a cut-off last record from being decoded past the end,
    // and an empty file gives no rounds; size() - 10 would wrap around there.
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

// SAMPLER lies in both proteins. Each protein yields two pieces and their joined form, 3 + 3 = 6
// peptides, of which 5 are distinct.
TEST(SingleFileBuilder, SharedPeptideIsWrittenOnceWithItsMark)
{
    CScratchDir dir("single");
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
    // Records come in order of rising mass, which the expected list relies on: SAMPLER is the
    // lightest, the joined SAMPLERLVNELTEFAK the heaviest.
    auto v = ReadPepDat(dir.Dir(), "db.Trypsin.mono.0.pep.dat");
    std::vector<std::string> vSQ;
    for (auto &t : v) {
        vSQ.push_back(std::get<1>(t));
        // Only the top bit of the cMiss byte is tested; the lower bits are masked out.
        EXPECT_EQ(std::get<2>(t) & 0x80, 0x80) << "written with the unique mark";
    }
    // Three missed cleavages: the joined peptides come too.
    EXPECT_EQ(vSQ, (std::vector<std::string>{"SAMPLER", "PEPTIDEK", "LVNELTEFAK", "PEPTIDEKSAMPLER",
                                             "SAMPLERLVNELTEFAK"}));
    PeptideIndex::CMetaReader meta;
    meta.Load(dir.Dir(), "db.Trypsin.mono.meta");
    EXPECT_FALSE(meta.GetMetaHead().bPep2Pro);
    EXPECT_EQ(meta.GetMetaHead().tUniquePepSQNum, 5u);
    // The range's item counts the shared peptide twice, the head above only once.
    EXPECT_EQ(meta.GetMetaItems().at(0).tPepSQNum, 6u);
    meta.CloseFile();
}

TEST(SingleFileBuilder, FixedStepRangesStartAtTheFilterMinimum)
{
    CScratchDir dir("fixed");
    dir.WriteFasta("db", {"PEPTIDEKSAMPLERLVNELTEFAK" + std::string(40, 'G') + "K"});
    CPepFilter filter;
    // Cuts the last range short: the bounds go from the minimum of 400 to 1000 and 2000, then stop
    // at 2500 instead of 3000.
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
    // The meta file holds masses as integers in units of 0.00001 Da, so 400.0 becomes 400 * 100000
    // = 40000000.
    EXPECT_EQ(meta.GetMetaItems()[0].tMinMass, 40000000u);
    EXPECT_EQ(meta.GetMetaItems()[1].tMinMass, 100000000u);
    EXPECT_EQ(meta.GetMetaItems()[2].tMaxMass, 250000000u);
    meta.CloseFile();
    // SAMPLER, PEPTIDEK in range 0; the 40-G peptide weighs 2409 Da, range 2;
    // range 1 holds the joined peptides up to 2000 Da.
    auto v0 = ReadPepDat(dir.Dir(), "db.Trypsin.mono.0.pep.dat");
    // An ASSERT, as the next line indexes the vector: a wrong size must end the test first.
    ASSERT_EQ(v0.size(), 2u);
    EXPECT_EQ(std::get<1>(v0[0]), "SAMPLER");
    auto v2 = ReadPepDat(dir.Dir(), "db.Trypsin.mono.2.pep.dat");
    ASSERT_FALSE(v2.empty());
    EXPECT_EQ(std::get<1>(v2[0]), std::string(40, 'G') + "K");
}

// GGGK weighs about 317 Da, below the filter's default minimum of 400, so no peptide is left. That
// is reported on standard output, but the build still succeeds and writes its meta file.
TEST(SingleFileBuilder, EmptyRangeIsReportedAndTheBuildGoesOn)
{
    CScratchDir dir("emptyrange");
    dir.WriteFasta("db", {"GGGK"});
    CPepFilter filter;
    CPeptideDatCreater creater;
    creater.SetFilter(&filter);
    testing::internal::CaptureStdout();
    // The false asks for average masses, hence "avrg" in place of "mono" in the file names below.
    creater.Load(dir.Dir().c_str(), "db", "Trypsin", false, ProteinIndex::Protein_Random_Default);
    EXPECT_TRUE(creater.WritePepMassIndexs(1));
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find("No peptide here in m_vsDatBlock!\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.Path("db.Trypsin.avrg.0.pep.dat")), "");
    EXPECT_TRUE(Exists(dir.Path("db.Trypsin.avrg.meta")));
}
