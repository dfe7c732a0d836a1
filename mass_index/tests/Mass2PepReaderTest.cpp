// Both mass-to-peptide readers on hand-made pairs: the window rules, the
// dat-file choice at range bounds and index ends, and damaged files.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include "Mass2PepTestUtil.h"
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <typeinfo>

using namespace m2ptest;
using namespace suitetest;
using PeptideIndex::CMass2PepIndexReader;

namespace {

const PeptideIndex::Mass2pepIndexReaderType kReaders[] = {PeptideIndex::Mass2pep_Reader_Disk,
                                                         PeptideIndex::Mass2pep_Reader_Map};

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
//   dat 0 [0, 1000] Da, identifiers 0-8: masses 500 (0, 1), 700 (2-4), 900 (5),
//     1000 (6, 7), 1000.00001 Da (8)
//   dat 1 [1000, 2000] Da, identifiers 9-10: 1500, and 2000.00001 Da (rounded one unit past the bound)
TEST_P(Mass2PepReader, WindowsTable)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    const uint32_t k = 100000;
    const std::string strMeta = WriteMass2PepIndex(
        dir.Dir(), {{{500 * k, 500 * k, 700 * k, 700 * k, 700 * k, 900 * k, 1000 * k, 1000 * k, 1000 * k + 1}, 0, 1000 * k},
                    {{1500 * k, 2000 * k + 1}, 1000 * k, 2000 * k}});
    auto pReader = OpenReader(GetParam(), dir.Dir(), strMeta);

    struct Case {
        double dfMin, dfMax;
        std::vector<uint32_t> vtExpect;
    };
    const Case vCases[] = {
        {700, 900, {2, 5}},                     // first identifiers of each mass
        {1000.000004, 1000.000019, {6, 8}},     // 100000000 .. 100000001 units
        {1000, 1000, {6}},                      // lower end exactly on a shared bound
        {900, 1600, {5, 6, 8, 9}},              // across both dat files
        {-5, 600, {0}},                         // below the first range: cut to it
        {0, 600, {0}},
        {1400, 5000, {9, 10}},                  // above the last range: cut to it
        {2000.00001, 2000.00001, {10}},         // a mass one unit past its range's bound
        {-1e9, 1e12, {0, 2, 5, 6, 8, 9, 10}},
        {3000, 4000, {}},                       // wholly above the index
        {600, 650, {}},                         // inside, no mass
        {900, 700, {}},                         // inverted
        {-10, -1, {}},
        {-INFINITY, INFINITY, {0, 2, 5, 6, 8, 9, 10}},
        {NAN, 1000, {}},
    };
    for (const Case &c : vCases) {
        std::vector<uint32_t> vtID = {99}; // emptied first
        pReader->GetPepIDByMass(c.dfMin, c.dfMax, vtID);
        EXPECT_EQ(vtID, c.vtExpect) << "[" << c.dfMin << ", " << c.dfMax << "]";
    }
    pReader->Close();
    // A closed reader has no multiplier (0): infinite bounds give nothing, not a
    // NaN converted to an integer.
    std::vector<uint32_t> vtID = {99};
    pReader->GetPepIDByMass(-INFINITY, INFINITY, vtID);
    EXPECT_TRUE(vtID.empty());
}

// One reader opened on two indexes in turn, each asked twice for the same dat
// file: the second index answers from its own files, not from those the
// first query left open.
TEST_P(Mass2PepReader, ReopenedReaderAnswersFromTheNewIndex)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    const uint32_t k = 100000;
    std::filesystem::create_directories(dir.Dir() + "a");
    std::filesystem::create_directories(dir.Dir() + "b");
    const std::string strMetaA = WriteMass2PepIndex(dir.Dir() + "a/", {{{500 * k, 700 * k}, 0, 1000 * k}});
    const std::string strMetaB =
        WriteMass2PepIndex(dir.Dir() + "b/", {{{300 * k, 500 * k, 500 * k, 700 * k}, 0, 1000 * k}});
    std::unique_ptr<CMass2PepIndexReader> p(PeptideIndex::CMass2PepFactory().GetReader(GetParam()));
    const struct {
        std::string strDir, strMeta;
        std::vector<uint32_t> vtExpect;
    } aIndexes[] = {{dir.Dir() + "a/", strMetaA, {0, 1}}, {dir.Dir() + "b/", strMetaB, {1, 3}}, {dir.Dir() + "a/", strMetaA, {0, 1}}};
    for (const auto &ix : aIndexes) {
        p->Open(ix.strDir, ix.strMeta);
        for (int i = 0; i < 2; ++i) {
            std::vector<uint32_t> vtID;
            p->GetPepIDByMass(400, 800, vtID);
            EXPECT_EQ(vtID, ix.vtExpect) << ix.strDir;
        }
    }
}

TEST_P(Mass2PepReader, BisectionEqualsAScanOfEveryEntry)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    std::mt19937 rng(11);
    std::vector<uint32_t> vtMass; // strictly ascending, two records each
    uint32_t t = 40000000;
    for (int i = 0; i < 5000; ++i)
        vtMass.push_back(t += 1 + rng() % 2000);
    std::vector<uint32_t> vtRecords;
    for (uint32_t tMass : vtMass)
        vtRecords.insert(vtRecords.end(), {tMass, tMass});
    const std::string strMeta = WriteMass2PepIndex(dir.Dir(), {{vtRecords, 0, UINT32_MAX - 1}});
    auto pReader = OpenReader(GetParam(), dir.Dir(), strMeta);
    for (int q = 0; q < 2000; ++q) {
        const double dfMin = (38000000 + rng() % (vtMass.back() - 37000000)) / 1e5;
        const double dfMax = dfMin + (rng() % 3 ? (rng() % 5000) / 1e5 : (rng() % 500000) / 1e5);
        std::vector<uint32_t> vtScan;
        for (size_t j = 0; j < vtMass.size(); ++j)
            if (vtMass[j] >= uint32_t(dfMin * 1e5) && vtMass[j] <= uint32_t(dfMax * 1e5))
                vtScan.push_back(static_cast<uint32_t>(2 * j));
        std::vector<uint32_t> vtID;
        pReader->GetPepIDByMass(dfMin, dfMax, vtID);
        ASSERT_EQ(vtID, vtScan) << "[" << dfMin << ", " << dfMax << "]";
    }
}

// Each damage fails as the damaged file's failure, thrown (never written) and
// wrapped by the guarding level of the call that met it: Open when sizes or
// the meta file give it away, the query for what only reading shows.
TEST_P(Mass2PepReader, MissingOrDamagedFilesFail)
{
    struct Case {
        const char *szName;
        std::function<void(const std::string &)> fnDamage;
        const char *szInner;
        const char *szGuard;
    };
    const uint32_t k = 100000;
    const std::string strIdx = "db.Trypsin.mono.0.mass2pep.idx", strDat = "db.Trypsin.mono.0.mass2pep.dat";
    const std::string strIdx1 = "db.Trypsin.mono.1.mass2pep.idx", strDat1 = "db.Trypsin.mono.1.mass2pep.dat";
    const auto fnPatchMeta = [](const std::string &d, size_t tOffset, const std::string &strBytes) {
        std::string s = ReadFile(d + "db.Trypsin.mono.meta");
        s.replace(tOffset, strBytes.size(), strBytes);
        WriteFile(d + "db.Trypsin.mono.meta", s);
    };
    const Case vCases[] = {
        {"no idx file", [&](const std::string &d) { std::remove((d + strIdx).c_str()); },
         "::Open() Can't open index file!", "::Open() \n"},
        {"no dat file", [&](const std::string &d) { std::remove((d + strDat).c_str()); },
         "::Open() Can't open data file!", "::Open() \n"},
        {"idx file cut inside an entry", [&](const std::string &d) { WriteFile(d + strIdx, U32s({500 * k, 0, 600 * k})); },
         "::Open() Damaged index file!", "::Open() \n"},
        // The meta item counts three masses: an answer from two would be partial.
        {"idx file cut after an entry", [&](const std::string &d) { WriteFile(d + strIdx, U32s({500 * k, 0, 600 * k, 2})); },
         "::Open() Damaged index file!", "::Open() \n"},
        {"dat file of five bytes", [&](const std::string &d) { WriteFile(d + strDat, "\x01\x02\x03\x04\x05"); },
         "::Open() Damaged data file!", "::Open() \n"},
        {"start beyond the dat file",
         [&](const std::string &d) { WriteFile(d + strIdx, U32s({500 * k, 0, 600 * k, 2, 700 * k, 9})); },
         "::_GetIDs() Damaged index file!", "::GetPepIDByMass() \n"},
        {"idx masses out of order",
         [&](const std::string &d) { WriteFile(d + strIdx, U32s({600 * k, 0, 500 * k, 2, 700 * k, 3})); },
         "::_GetIDs() Damaged index file!", "::GetPepIDByMass() \n"},
        {"an idx mass above its dat file's range",
         [&](const std::string &d) { WriteFile(d + strIdx, U32s({500 * k, 0, 600 * k, 2, 1700 * k, 3})); },
         "::_GetIDs() Damaged index file!", "::GetPepIDByMass() \n"},
        // Damage that keeps sizes, order and bounds: only the records tell.
        {"an idx mass moved inside its range",
         [&](const std::string &d) { WriteFile(d + strIdx, U32s({500 * k, 0, 600 * k + 1, 2, 700 * k, 3})); },
         "::_GetIDs() Damaged index file!", "::GetPepIDByMass() \n"},
        {"a start on a record of another mass",
         [&](const std::string &d) { WriteFile(d + strIdx, U32s({500 * k, 0, 600 * k, 1, 700 * k, 3})); },
         "::_GetIDs() Damaged index file!", "::GetPepIDByMass() \n"},
        {"no records file", [&](const std::string &d) { std::remove((d + "db.Trypsin.mono.1.pep.ex.dat").c_str()); },
         "::Open() Can't open records file!", "::Open() \n"},
        // The fuzzer's inputs: identifiers beyond the index, of another mass or dat file.
        {"identifier beyond the index", [&](const std::string &d) { WriteFile(d + strDat, U32s({0, 1, 18874410, 3})); },
         "::_GetIDs() Damaged data file!", "::GetPepIDByMass() \n"},
        {"identifier of another mass", [&](const std::string &d) { WriteFile(d + strDat, U32s({0, 1, 1, 3})); },
         "::_GetIDs() Damaged data file!", "::GetPepIDByMass() \n"},
        {"identifier of another dat file", [&](const std::string &d) { WriteFile(d + strDat1, U32s({0, 5})); },
         "::_GetIDs() Damaged data file!", "::GetPepIDByMass() \n"},
        {"dat files swapped", [&](const std::string &d) {
             std::rename((d + strIdx1).c_str(), (d + "x").c_str());
             std::rename((d + strIdx).c_str(), (d + strIdx1).c_str());
             std::rename((d + "x").c_str(), (d + strIdx).c_str());
         },
         "::Open() Damaged index file!", "::Open() \n"},
        // The meta file is checked as the peptide readers check it.
        {"multiplier 10000", [&](const std::string &d) { fnPatchMeta(d, 4, U32s({10000})); },
         "Mass multiplier is not 100000!", "::Open() \n"},
        {"database name leaving the folder", [&](const std::string &d) { fnPatchMeta(d, 36, std::string("../db\0", 6)); },
         "Database name leaves the work directory!", "::Open() \n"},
        {"head mass count above the items' sum", [&](const std::string &d) { fnPatchMeta(d, 16, U32s({9})); },
         "Head count differs from the items' sum!", "::Open() \n"},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        CScratchDir dir(CScratchDir::ECwd::Enter);
        // dat 0: 500 (id 0, 1), 600 (2), 700 (3); dat 1: 1500 (4), 1600 (5)
        const std::string strMeta = WriteMass2PepIndex(
            dir.Dir(), {{{500 * k, 500 * k, 600 * k, 700 * k}, 0, 1000 * k}, {{1500 * k, 1600 * k}, 1000 * k, 2000 * k}});
        c.fnDamage(dir.Dir());
        std::unique_ptr<CMass2PepIndexReader> pReader(PeptideIndex::CMass2PepFactory().GetReader(GetParam()));
        std::vector<uint32_t> vtID;
        // A missing idx file is an index built without the pairs; everything else is damage.
        const bool bMissing = std::string(c.szName) == "no idx file";
        bool bKind = false;
        const CFailure failure = CatchFailure([&] {
            try {
                pReader->Open(dir.Dir(), strMeta);
                pReader->GetPepIDByMass(400, 2000, vtID);
            } catch (const proteomics_sdk::CMissingMass2PepError &) {
                bKind = bMissing;
                throw;
            } catch (const proteomics_sdk::CDamagedIndexError &) {
                bKind = !bMissing;
                throw;
            }
        });
        ASSERT_TRUE(failure.bThrown) << "answered " << ::testing::PrintToString(vtID);
        EXPECT_TRUE(bKind) << "thrown as another kind";
        const std::string &strText = failure.strWhat;
        const size_t tInner = strText.find(c.szInner);
        EXPECT_NE(tInner, std::string::npos) << strText;
        EXPECT_NE(strText.find(c.szGuard, tInner), std::string::npos) << strText;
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
