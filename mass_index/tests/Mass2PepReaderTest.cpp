// Both mass-to-peptide readers on hand-made pairs: the window rules, the
// dat-file choice at range bounds and index ends, and damaged files.
#include "FailureCapture.h"
#include "Mass2PepFactory.h"
#include "Mass2PepTestUtil.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <typeinfo>

using namespace m2ptest;
using namespace suitetest;
using PeptideIndex::CMass2PepIndexReader;

namespace {

const PeptideIndex::Mass2pepIndexReaderType kReaders[] = {PeptideIndex::Mass2pep_Reader_Disk,
                                                         PeptideIndex::Mass2pep_Reader_Map};

// Writes the pair of dat file n as given (no writer involved).
void WritePair(const std::string &strDir, int n, const std::vector<uint32_t> &vtIdx, const std::vector<uint32_t> &vtDat)
{
    const std::string strStem = strDir + "db.Trypsin.mono." + std::to_string(n);
    WriteFile(strStem + ".mass2pep.idx", U32s(vtIdx));
    WriteFile(strStem + ".mass2pep.dat", U32s(vtDat));
}

std::unique_ptr<CMass2PepIndexReader> OpenReader(PeptideIndex::Mass2pepIndexReaderType eType, const std::string &strDir,
                                                 const std::string &strMeta)
{
    std::unique_ptr<CMass2PepIndexReader> p(PeptideIndex::CMass2PepFactory().GetReader(eType));
    p->Open(strDir, strMeta);
    return p;
}

class Mass2PepReader : public testing::TestWithParam<PeptideIndex::Mass2pepIndexReaderType> {};

} // namespace

// Two dat files sharing the bound 1000 Da (integer units 100000000):
//   dat 0 [0, 1000] Da:    masses 500, 700, 900 Da and 1000 Da (a run of two), 1000.00001 Da
//   dat 1 [1000, 2000] Da: 1500 Da, and 2000.00001 Da (rounded one unit past the bound)
TEST_P(Mass2PepReader, WindowsTable)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    const uint32_t k = 100000;
    const std::string strMeta =
        WriteIndex(dir.Dir(), {{{0}, 0, 1000 * k}, {{0}, 1000 * k, 2000 * k}}); // records unused by the readers
    WritePair(dir.Dir(), 0, {500 * k, 0, 700 * k, 2, 900 * k, 5, 1000 * k, 6, 1000 * k + 1, 8}, {10, 11, 12, 13, 14, 15, 16, 17, 18});
    WritePair(dir.Dir(), 1, {1500 * k, 0, 2000 * k + 1, 1}, {19, 20});
    auto pReader = OpenReader(GetParam(), dir.Dir(), strMeta);

    struct Case {
        double dfMin, dfMax;
        std::vector<uint32_t> vtExpect;
    };
    const Case vCases[] = {
        {700, 900, {12, 15}},                   // first identifiers of each mass, read at starts 2 and 5
        {1000.000004, 1000.000019, {16, 18}},   // 100000000 .. 100000001 units
        {1000, 1000, {16}},                     // lower end exactly on a shared bound
        {900, 1600, {15, 16, 18, 19}},          // across both dat files
        {-5, 600, {10}},                        // below the first range: cut to it
        {0, 600, {10}},
        {1400, 5000, {19, 20}},                 // above the last range: cut to it
        {2000.00001, 2000.00001, {20}},         // a mass one unit past its range's bound
        {-1e9, 1e12, {10, 12, 15, 16, 18, 19, 20}},
        {3000, 4000, {}},                       // wholly above the index
        {600, 650, {}},                         // inside, no mass
        {900, 700, {}},                         // inverted
        {-10, -1, {}},
    };
    for (const Case &c : vCases) {
        std::vector<uint32_t> vtID = {99}; // emptied first
        pReader->GetPepIDByMass(c.dfMin, c.dfMax, vtID);
        EXPECT_EQ(vtID, c.vtExpect) << "[" << c.dfMin << ", " << c.dfMax << "]";
    }
    pReader->Close();
}

TEST_P(Mass2PepReader, BisectionEqualsAScanOfEveryEntry)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    std::mt19937 rng(11);
    std::vector<uint32_t> vtMass; // strictly ascending
    uint32_t t = 40000000;
    for (int i = 0; i < 5000; ++i)
        vtMass.push_back(t += 1 + rng() % 2000);
    std::vector<uint32_t> vtIdx, vtDat;
    for (size_t j = 0; j < vtMass.size(); ++j) {
        vtIdx.push_back(vtMass[j]);
        vtIdx.push_back(static_cast<uint32_t>(2 * j));
        vtDat.push_back(static_cast<uint32_t>(1000 + 2 * j));
        vtDat.push_back(static_cast<uint32_t>(1001 + 2 * j));
    }
    const std::string strMeta = WriteIndex(dir.Dir(), {{{0}, 0, UINT32_MAX - 1}});
    WritePair(dir.Dir(), 0, vtIdx, vtDat);
    auto pReader = OpenReader(GetParam(), dir.Dir(), strMeta);
    for (int q = 0; q < 2000; ++q) {
        const double dfMin = (38000000 + rng() % (vtMass.back() - 37000000)) / 1e5;
        const double dfMax = dfMin + (rng() % 3 ? (rng() % 5000) / 1e5 : (rng() % 500000) / 1e5);
        std::vector<uint32_t> vtScan;
        for (size_t j = 0; j < vtMass.size(); ++j)
            if (vtMass[j] >= uint32_t(dfMin * 1e5) && vtMass[j] <= uint32_t(dfMax * 1e5))
                vtScan.push_back(vtDat[vtIdx[2 * j + 1]]);
        std::vector<uint32_t> vtID;
        pReader->GetPepIDByMass(dfMin, dfMax, vtID);
        ASSERT_EQ(vtID, vtScan) << "[" << dfMin << ", " << dfMax << "]";
    }
}

TEST_P(Mass2PepReader, MissingOrDamagedFilesFailWithTheGuardingLevelAfter)
{
    struct Case {
        const char *szName;
        std::function<void(const std::string &)> fnDamage;
        const char *szInner;
    };
    const std::string strStem = "db.Trypsin.mono.0";
    const Case vCases[] = {
        {"no idx file", [&](const std::string &d) { std::remove((d + strStem + ".mass2pep.idx").c_str()); },
         "::_OpenIDXFiles() Can't open index file!"},
        {"no dat file", [&](const std::string &d) { std::remove((d + strStem + ".mass2pep.dat").c_str()); },
         "::_OpenIDXFiles() Can't open data file!"},
        {"idx file cut inside an entry",
         [&](const std::string &d) { WriteFile(d + strStem + ".mass2pep.idx", U32s({50000000, 0, 60000000})); },
         "::_OpenIDXFiles() Damaged index file!"},
        {"start beyond the dat file",
         [&](const std::string &d) { WriteFile(d + strStem + ".mass2pep.idx", U32s({50000000, 0, 60000000, 9})); },
         "::_GetIDs() Damaged index file!"},
        {"idx masses out of order",
         [&](const std::string &d) { WriteFile(d + strStem + ".mass2pep.idx", U32s({60000000, 0, 50000000, 1, 60000000, 1})); },
         "::_GetIDs() Damaged index file!"},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        CScratchDir dir(CScratchDir::ECwd::Enter);
        const std::string strMeta = WriteIndex(dir.Dir(), {{{0}, 0, 100000000}});
        WritePair(dir.Dir(), 0, {50000000, 0, 60000000, 1}, {0, 1});
        c.fnDamage(dir.Dir());
        auto pReader = OpenReader(GetParam(), dir.Dir(), strMeta);
        std::vector<uint32_t> vtID;
        const CFailure failure = CatchFailure([&] { pReader->GetPepIDByMass(400, 1000, vtID); });
        EXPECT_EQ(failure.strErr, ""); // thrown, never written
        const std::string &strText = failure.strWhat;
        const size_t tInner = strText.find(c.szInner);
        EXPECT_NE(tInner, std::string::npos) << strText;
        EXPECT_GT(strText.find("::GetPepIDByMass() \n"), tInner) << strText;
    }
}

TEST_P(Mass2PepReader, OpenWrapsTheMetaFailure)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    std::unique_ptr<CMass2PepIndexReader> p(PeptideIndex::CMass2PepFactory().GetReader(GetParam()));
    const CFailure failure = CatchFailure([&] { p->Open(dir.Dir(), "none.meta"); });
    EXPECT_TRUE(failure.bThrown) << "opened a missing meta file";
    EXPECT_NE(failure.strWhat.find("::Open() \n"), std::string::npos) << failure.strWhat;
}

INSTANTIATE_TEST_SUITE_P(Readers, Mass2PepReader, testing::ValuesIn(kReaders),
                         [](const testing::TestParamInfo<PeptideIndex::Mass2pepIndexReaderType> &info) {
                             return info.param == PeptideIndex::Mass2pep_Reader_Map ? std::string("Map")
                                                                                    : std::string("Disk");
                         });

TEST(Mass2PepFactory, UnknownReaderTypeGivesTheDiskReader)
{
    std::unique_ptr<CMass2PepIndexReader> p(
        PeptideIndex::CMass2PepFactory().GetReader(static_cast<PeptideIndex::Mass2pepIndexReaderType>(7)));
    EXPECT_NE(std::string(typeid(*p).name()).find("Disk"), std::string::npos);
}
