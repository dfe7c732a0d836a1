// The search against the brute force on random databases: many random
// windows, narrow (ppm) and open-search wide (+-500 Da), both readers, mono
// and average indexes, with and without terminal modifications.
#include <peptideindex/modsearch/ModSearch.h>
#include "ModTestIndex.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The same generator state gives the same proteins. About three in four start with M, so that
// peptides behind an initiator M occur as well as plain starts.
std::vector<std::string> RandomProteins(std::mt19937 &rng, size_t tCount)
{
    static const char kResidues[] = "ACDEFGHIKLMNPQRSTVWYMSTKRQ"; // M, S, T, K, R, Q a little more often
    std::vector<std::string> v;
    // The array has 26 letters and a closing zero, so sizeof is 27 and the last valid index is 25,
    // which is sizeof minus 2.
    std::uniform_int_distribution<size_t> len(20, 120), aa(0, sizeof kResidues - 2), coin(0, 3);
    for (size_t i = 0; i < tCount; ++i) {
        std::string s;
        if (coin(rng) != 0)
            s += 'M';
        // The length is drawn once, in the loop's first part, and counts the leading M.
        for (size_t n = len(rng); s.size() < n;)
            s += kResidues[aa(rng)];
        v.push_back(s);
    }
    // One peptide in several proteins: at the start of one, inside another, at the end of a third.
    v.push_back("QESTMYKGLLSPR");
    v.push_back("AAAKQESTMYKGLLSPRAAWK");
    v.push_back("GGKQESTMYK");
    return v;
}

struct CSetCase {
    const char *szName;
    std::vector<const char *> vVar, vFixed;
    int nMax;
};

// The sets make modifications compete for a place. In "termini" the fixed one takes a protein's
// C-terminus only behind K, leaving the other ends to two variable ones; in "fixed-N" the fixed
// one holds every N-terminus, so the variable Acetyl there should never find room.
const CSetCase kSets[] = {
    {"residues", {"Oxidation@M", "Phospho@STY:2"}, {}, 3},
    {"termini",
     {"Oxidation", "79.966331@STY", "Acetyl@[", "Gln->pyro-Glu", "-0.984016@$", "Deamidated@]"},
     {"14.01565@]K"},
     3},
    {"fixed-N", {"Oxidation@M", "Acetyl@[M"}, {"229.162932@^"}, 2},
};

class ModSearchReference : public ::testing::TestWithParam<bool> {};

// Each answer must equal the brute-force list in content and order, for the disk and the mapped
// reader alike. The seeds are constants, so a failing run can be repeated.
TEST_P(ModSearchReference, EveryWindowMatchesTheBruteForce)
{
    const bool bMono = GetParam();
    std::mt19937 rng(bMono ? 28 : 29);
    modtest::CBuiltIndex idx;
    modtest::Build(idx, RandomProteins(rng, 40), bMono, {"--missed", "2"});
    ASSERT_GT(idx.vPep.size(), 50u);
    for (const CSetCase &c : kSets) {
        SCOPED_TRACE(c.szName);
        ModSearch::CModSet set;
        for (const char *sz : c.vVar)
            set.Add(sz, ModSearch::EModKind::Variable);
        for (const char *sz : c.vFixed)
            set.Add(sz, ModSearch::EModKind::Fixed);
        set.SetMaxMods(c.nMax);
        modtest::CReference ref(idx, set);
        const std::vector<ModSearch::CModForm> vAll = ref.All();
        // Must stop the test here: with no forms, vAll.size() - 1 below would wrap around to a
        // huge index.
        ASSERT_FALSE(vAll.empty());
        modtest::COpened disk = modtest::Open(idx, false), map = modtest::Open(idx, true);
        ModSearch::CModSearch searchDisk(disk.Base(), disk.pStore.get(), set);
        ModSearch::CModSearch searchMap(map.Base(), map.pStore.get(), set);
        std::uniform_int_distribution<size_t> pick(0, vAll.size() - 1);
        for (int k = 0; k < 60; ++k) {
            // Centred on a real form's mass, so most windows hold something.
            const double lfCentre = vAll[pick(rng)].tMass / 1e5 + (k % 3 == 2 ? 0.0 : 0.0007 * (k % 5));
            // Every fourth window is 500 Da to each side, odd ones are 20 ppm and the rest 5 ppm;
            // at 1000 Da these are 0.02 and 0.005 Da.
            const double lfHalf = k % 4 == 0 ? 500.0 : lfCentre * (k % 2 ? 20e-6 : 5e-6);
            uint64_t tLow = 0, tHigh = 0;
            // A light form less 500 Da could fall below zero, which the unsigned window edges
            // cannot hold.
            ModSearch::CModSearch::DaltonWindow(std::max(0.0, lfCentre - lfHalf), lfCentre + lfHalf, tLow, tHigh);
            const std::vector<ModSearch::CModForm> vWant = ref.Find(tLow, tHigh);
            ModSearch::CModAnswer ansDisk, ansMap;
            searchDisk.Find(tLow, tHigh, ansDisk);
            searchMap.Find(tLow, tHigh, ansMap);
            ASSERT_EQ(ansDisk.vForms.size(), vWant.size()) << "window " << tLow << "-" << tHigh;
            ASSERT_TRUE(ansDisk.vForms == vWant) << "window " << tLow << "-" << tHigh;
            ASSERT_TRUE(ansMap.vForms == vWant) << "window " << tLow << "-" << tHigh;
            EXPECT_EQ(ansDisk.tCutForms, 0u);
            if (k % 10 == 0) { // the same forms a dalton at a time, and the same cut under a cap
                std::vector<ModSearch::CModForm> vSliced;
                ModSearch::CModAnswer summary;
                // A slice is 100000 units, or 1 Da. Joined as they arrive, the slices must equal
                // the whole sorted answer, so none may come out of order, and a form on the border
                // of two must appear once.
                searchMap.FindBySlices(tLow, tHigh, 100000,
                                       [&](const std::vector<ModSearch::CModForm> &v) {
                                           EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
                                           vSliced.insert(vSliced.end(), v.begin(), v.end());
                                       },
                                       summary);
                ASSERT_TRUE(vSliced == vWant);
                EXPECT_EQ(summary.tShort, ansMap.tShort);
                searchMap.SetIsoformCap(2);
                searchMap.Find(tLow, tHigh, ansMap);
                vSliced.clear();
                searchMap.FindBySlices(tLow, tHigh, 100000,
                                       [&](const std::vector<ModSearch::CModForm> &v) {
                                           vSliced.insert(vSliced.end(), v.begin(), v.end());
                                       },
                                       summary);
                EXPECT_EQ(vSliced.size(), ansMap.vForms.size());
                EXPECT_EQ(summary.tCutForms, ansMap.tCutForms);
                EXPECT_EQ(summary.tCutPeptides, ansMap.tCutPeptides);
                // The cap may only move forms from the list to the count: listed and cut together
                // still make the full answer.
                EXPECT_EQ(ansMap.vForms.size() + ansMap.tCutForms, vWant.size());
                // The same search object serves the windows that follow, which expect every form,
                // so the cap has to be lifted again.
                searchMap.SetIsoformCap(0);
            }
        }
        // Window edges are inclusive: a window of exactly one form's mass holds it.
        const ModSearch::CModForm &one = vAll[pick(rng)];
        ModSearch::CModAnswer ans;
        searchMap.Find(one.tMass, one.tMass, ans);
        EXPECT_TRUE(ans.vForms == ref.Find(one.tMass, one.tMass));
        EXPECT_NE(std::find(ans.vForms.begin(), ans.vForms.end(), one), ans.vForms.end());
        // With the low edge one unit above the high one, the answer must be empty, and the forms
        // left from the search before must be gone.
        searchMap.Find(one.tMass + 1, one.tMass, ans); // inverted
        EXPECT_TRUE(ans.vForms.empty());
    }
}

// Runs the test once for each mass kind; without the naming function the two runs would be called
// 0 and 1.
INSTANTIATE_TEST_SUITE_P(MassKinds, ModSearchReference, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "mono" : "average"; });

} // namespace
