// The identifier range of a mass window, on both reader kinds.
#include <gtest/gtest.h>

#include <memory>

#include <peptideindex/testsupport/HandIndex.h>
#include <peptideindex/IndexPeek/MassWindow.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/testsupport/ScratchDir.h>

using namespace PeptideIndex;

namespace {

struct CWindowCase {
    uint32_t tMin, tMax;
    uint32_t tFirst, tEnd; // expected [tFirst, tEnd)
    uint32_t tLow, tHigh;  // as the console shows them
};

class MassWindowTest : public ::testing::TestWithParam<PeptideFileType> {};

} // namespace

TEST_P(MassWindowTest, HoldsExactlyThePeptidesInsideTheBounds)
{
    suitetest::CScratchDir dir;
    suitetest::handindex::Write(dir.Dir());
    std::unique_ptr<CRandomPeptideReader> p(CPeptideRandomReaderFactory().GetPeptideReader(GetParam()));
    p->Open(dir.Dir(), suitetest::handindex::MetaName(), true, ProteinIndex::Protein_Random_Index_Map, false);
    // Masses: 500, 600.12345, 700 x4 (ids 2-5, across the dat boundary), 850.5,
    // 1000, 1000.99999, 1001, 1200.00001.
    const CWindowCase aCases[] = {
        {700, 700, 2, 6, 2, 5},      // the reader lands inside the run of equal masses
        {650, 750, 2, 6, 2, 5},      // bounds between masses
        {500, 500, 0, 1, 0, 0},      // the first peptide alone
        {501, 699, 1, 2, 1, 1},      // the reader's answer lies below the window
        {1000, 1000, 7, 8, 7, 7},    // 1000.99999 is above 1000
        {1000, 1001, 7, 10, 7, 9},   // 1001.00000 is inside
        {1001, 5000, 9, 11, 9, 10},  // up to the last peptide
        {0, 4294967295u, 0, 11, 0, 10},
        {0, 499, 0, 0, 1, 0},        // every peptide above: nothing to show as last
        {1300, 2000, 11, 11, 11, 10}, // every peptide below
        {900, 800, 7, 6, 7, 5},      // bounds the wrong way round
        {860, 990, 7, 7, 7, 6},      // a gap between two masses
    };
    for (const CWindowCase &c : aCases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.tMin << ", " << c.tMax << "]");
        const CMassWindow window(*p, c.tMin, c.tMax);
        EXPECT_EQ(window.GetFirst(), c.tFirst);
        EXPECT_EQ(window.GetEnd(), c.tEnd);
        EXPECT_EQ(window.Empty(), c.tFirst >= c.tEnd);
        EXPECT_EQ(window.GetLowID(), c.tLow);
        EXPECT_EQ(window.GetHighID(), c.tHigh);
    }
    p->Close();
}

INSTANTIATE_TEST_SUITE_P(Readers, MassWindowTest,
                         ::testing::Values(Peptide_FileType_Index_Disk, Peptide_FileType_Index_Map),
                         [](const ::testing::TestParamInfo<PeptideFileType> &info) {
                             return info.param == Peptide_FileType_Index_Map ? "Map" : "Disk";
                         });
