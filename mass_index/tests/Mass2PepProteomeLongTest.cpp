// The mass-to-peptide index of real proteome indexes, checked against a scan
// of the peptide index through a peptide reader.
#include <peptideindex/mass_index/MMapMass2PepIndexWriter.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include <peptideindex/mass_index/Mass2PepFiles.h>
#include "Mass2PepTestUtil.h"
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace m2ptest;
using namespace suitetest;

namespace {

struct CBuild {
    uint32_t tCleaveWay;
    double lfMinMass, lfMaxMass;
    uint32_t tMemory; // bytes; small budgets give several ranges
};

// What a scan of the peptide index says the mass-to-peptide index must hold:
// per dat file, the first identifier of each run of equal masses (a mass
// whose peptides straddle a range bound is a run in each dat file).
struct CScan {
    std::vector<uint32_t> vtMass;     // per identifier, in index units
    std::vector<uint32_t> vtDat;      // per identifier
    std::vector<uint32_t> vtFirstID;  // ascending
    std::vector<uint32_t> vtMassPerDat;

    // Expected answer for an inclusive window in index units. Bisecting works because masses do
    // not fall as identifiers rise. If the first identifiers 0, 2 and 5 have masses 500, 700 and
    // 900, a window of 600 to 900 starts at 2 and gives 2 and 5.
    std::vector<uint32_t> Window(uint32_t tMin, uint32_t tMax) const
    {
        std::vector<uint32_t> v;
        auto it = std::lower_bound(vtFirstID.begin(), vtFirstID.end(), tMin,
                                   [&](uint32_t tID, uint32_t t) { return vtMass[tID] < t; });
        for (; it != vtFirstID.end() && vtMass[*it] <= tMax; ++it)
            v.push_back(*it);
        return v;
    }
};

// Builds the reference from the peptide records alone, without touching the mass-to-peptide files,
// so an error in those cannot leak into the expectation.
CScan ScanIndex(const std::string &strDir, const std::string &strMeta)
{
    std::unique_ptr<PeptideIndex::CRandomPeptideReader> pReader(
        PeptideIndex::CPeptideRandomReaderFactory().GetPeptideReader(PeptideIndex::Peptide_FileType_Index_Map));
    pReader->Open(strDir, strMeta, false, ProteinIndex::Protein_Random_Index_Memory, false);
    PeptideIndex::CMetaReader meta;
    meta.Load(strDir, strMeta);
    meta.CloseFile();
    CScan scan;
    scan.vtMassPerDat.assign(meta.GetMetaItems().size(), 0);
    PeptideIndex::_PEP_SQ_EX st;
    for (uint32_t tID = 0; tID < meta.GetMetaHead().tUniquePepSQNum; ++tID) {
        EXPECT_TRUE(pReader->GetByID(st, tID));
        // Rounded, not truncated: the product of a decimal mass and the multiplier can land just
        // under the whole number, and truncating would lose a unit.
        const uint32_t tMass = static_cast<uint32_t>(std::llround(st.dfMass * meta.GetMetaHead().tMultiplier));
        // The tID == 0 test must come first, because back() on the still empty vectors is
        // undefined.
        if (tID == 0 || tMass != scan.vtMass.back() || st.cDatNum != scan.vtDat.back()) {
            scan.vtFirstID.push_back(tID);
            ++scan.vtMassPerDat.at(st.cDatNum);
        }
        scan.vtMass.push_back(tMass);
        scan.vtDat.push_back(st.cDatNum);
    }
    pReader->Close();
    return scan;
}

class Mass2PepOnProteome : public testing::TestWithParam<CBuild> {};

} // namespace

// Builds a peptide index under the given memory budget, adds the mass-to-peptide index, scans the
// peptides for a reference, checks the stored mass counts and then puts the same windows to both
// readers.
TEST_P(Mass2PepOnProteome, EveryWindowGivesTheFirstIdentifierOfEachMass)
{
    if (!Exists(ProteomeFastaGz()))
        GTEST_SKIP() << ProteomeFastaGz() << " missing (Debian package mmseqs2-examples)";
    const CBuild &b = GetParam();
    CScratchDir dir(CScratchDir::ECwd::Enter);
    ASSERT_TRUE(Gunzip(ProteomeFastaGz(), dir.Path("DB.fasta")));
    PeptideIndex::CPepFilter filter;
    filter.SetMinPepMass(b.lfMinMass);
    filter.SetMaxPepMass(b.lfMaxMass);
    PeptideIndex::CPeptide2ProDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetCleaveWay(b.tCleaveWay);
    creater.SetMaxMemorySize(b.tMemory);
    testing::internal::CaptureStdout();
    creater.Load(dir.Dir().c_str(), "DB", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
    creater.WritePepMassIndexs(0, 0);
    std::unique_ptr<PeptideIndex::CMass2PepIndexWriter> pWriter(
        PeptideIndex::CMass2PepFactory().GetWriter(PeptideIndex::Mass2pep_Writer_Map));
    auto *pMMap = dynamic_cast<PeptideIndex::CMMapMass2PepIndexWriter *>(pWriter.get());
    pMMap->SetCounterLines(false);
    pMMap->SetListings(false);
    pWriter->Open(dir.Dir(), "DB.Trypsin.mono.meta");
    pWriter->WriteIndex();
    pWriter->Close();
    testing::internal::GetCapturedStdout();

    const CScan scan = ScanIndex(dir.Dir(), "DB.Trypsin.mono.meta");
    PeptideIndex::CMetaReader meta;
    // Loaded only after the writer has closed, since the mass counts compared below are part of
    // what it leaves in the meta file.
    meta.Load(dir.Dir(), "DB.Trypsin.mono.meta");
    meta.CloseFile();
    const auto &vItems = meta.GetMetaItems();
    // The 8 and 24 MiB builds fall under this limit and the 512 MiB build does not. Without the
    // check, a build that fitted one range would pass without testing any range bound.
    if (b.tMemory < 64u << 20) {
        EXPECT_GE(vItems.size(), 3u) << "meant to span several ranges";
    }
    uint32_t tTotal = 0;
    for (size_t d = 0; d < vItems.size(); ++d) {
        EXPECT_EQ(vItems[d].tUniqueMassNum, scan.vtMassPerDat[d]) << "dat " << d;
        tTotal += scan.vtMassPerDat[d];
    }
    // A mass found on both sides of a range bound counts twice here, once per dat file.
    EXPECT_EQ(meta.GetMetaHead().tUniqueMassNum, tTotal);

    // Windows: random narrow and wide ones, ones around every range bound,
    // and ones reaching past both ends of the index.
    std::mt19937 rng(2026);
    const double lfLow = vItems.front().tMinMass / 1e5, lfHigh = vItems.back().tMaxMass / 1e5;
    std::vector<std::pair<double, double>> vWindows;
    // Each side reaches 0 to 1.9999 Da from lf, drawn separately, so the bound is rarely in the
    // middle.
    auto fnAround = [&](double lf) {
        const double lfHalf = (rng() % 20000) / 1e4;
        vWindows.emplace_back(lf - lfHalf, lf + (rng() % 20000) / 1e4);
    };
    for (int i = 0; i < 3000; ++i) {
        // Starts run from 5 Da below the index to 5 Da above it: for 400 to 10000 Da, from 395 to
        // 10005.
        const double lfMin = lfLow - 5 + (lfHigh - lfLow + 10) * (rng() / double(rng.max()));
        const int nKind = rng() % 10;
        // Of ten kinds, six give widths below 2 Da, three below 10 Da, and one a whole number of
        // daltons up to 399.
        const double lfWidth = nKind < 6 ? (rng() % 2000) / 1e3 : nKind < 9 ? (rng() % 100000) / 1e4 : rng() % 400;
        vWindows.emplace_back(lfMin, lfMin + lfWidth);
    }
    for (const auto &item : vItems)
        for (int i = 0; i < 40; ++i) {
            fnAround(item.tMinMass / 1e5);
            fnAround(item.tMaxMass / 1e5);
        }
    vWindows.emplace_back(0, lfLow + 1);
    vWindows.emplace_back(lfHigh - 1, 1e6);
    vWindows.emplace_back(-1, 1e9);

    std::unique_ptr<PeptideIndex::CMass2PepIndexReader> pDisk(
        PeptideIndex::CMass2PepFactory().GetReader(PeptideIndex::Mass2pep_Reader_Disk));
    std::unique_ptr<PeptideIndex::CMass2PepIndexReader> pMap(
        PeptideIndex::CMass2PepFactory().GetReader(PeptideIndex::Mass2pep_Reader_Map));
    pDisk->Open(dir.Dir(), "DB.Trypsin.mono.meta");
    pMap->Open(dir.Dir(), "DB.Trypsin.mono.meta");
    size_t tNonEmpty = 0;
    for (const auto &w : vWindows) {
        uint32_t tMin = 0, tMax = 0;
        // The integer bounds come from Mass2PepWindow instead of being worked out again here, so
        // the comparison tests the lookup and not the conversion. When it returns false, the
        // expected list is empty. The 100000 must equal the index's multiplier.
        const std::vector<uint32_t> vtExpect =
            PeptideIndex::Mass2PepWindow(w.first, w.second, 100000, tMin, tMax) ? scan.Window(tMin, tMax)
                                                                                : std::vector<uint32_t>();
        std::vector<uint32_t> vtDisk, vtMap;
        pDisk->GetPepIDByMass(w.first, w.second, vtDisk);
        pMap->GetPepIDByMass(w.first, w.second, vtMap);
        // ASSERT stops at the first wrong window, which keeps one fault from being reported
        // thousands of times.
        ASSERT_EQ(vtDisk, vtExpect) << "disk reader, [" << w.first << ", " << w.second << "]";
        ASSERT_EQ(vtMap, vtExpect) << "mapped reader, [" << w.first << ", " << w.second << "]";
        tNonEmpty += !vtExpect.empty();
    }
    // Two readers that return nothing would agree with an empty expectation, so more than half of
    // the windows must hold a mass.
    EXPECT_GT(tNonEmpty, vWindows.size() / 2);
    pDisk->Close();
    pMap->Close();
}

INSTANTIATE_TEST_SUITE_P(Builds, Mass2PepOnProteome,
                         testing::Values(CBuild{0, 400, 10000, 512u << 20}, // tryptic, one range
                                         CBuild{0, 400, 10000, 8u << 20},   // tryptic, several ranges
                                         CBuild{1, 1000, 1400, 24u << 20}),  // semi-specific, several ranges
                         [](const testing::TestParamInfo<CBuild> &info) {
                             // Names must be unique within the suite: these give TrypticOneRange,
                             // TrypticSeveralRanges and SemiSeveralRanges. Another build with the
                             // same cleavage and the same side of 64 MiB would need a further
                             // distinguishing part.
                             return std::string(info.param.tCleaveWay ? "Semi" : "Tryptic") +
                                    (info.param.tMemory < 64u << 20 ? "SeveralRanges" : "OneRange");
                         });
