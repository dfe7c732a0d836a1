// The edge cases on a hand-made database: a residue or terminus offered two
// modifications, a peptide at both protein termini, one at the start of one
// protein and inside another, fixed termini taking precedence, per-kind
// limits, a mass pushed below the index's minimum, the per-peptide cap and
// windows the index cannot cover.
#include <peptideindex/common/Failures.h>
#include <peptideindex/modsearch/ModSearch.h>
#include "ModTestIndex.h"
#include <peptideindex/modsearch/ProForma.h>

#include <gtest/gtest.h>

namespace {

// MEPTIDEK starts P0 (and EPTIDEK after its initiator M); AGMEPTIDEK ends it.
// MAGICWEEPTIDEL is all of P1. QWERTYK starts P2 and lies inside P3, as
// VVVVNPK does only.
const std::vector<std::string> kProteins = {"MEPTIDEKSSSSSSSSKAGMEPTIDEK", "MAGICWEEPTIDEL", "QWERTYKGGGGGGR",
                                            "AAAAAKQWERTYKVVVVNPKAAAAR"};

// One index serves all the tests. The test framework makes a new fixture object for each test, so
// the index is static and the tests must leave it unchanged.
class ModSearchEdge : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pIdx = new modtest::CBuiltIndex;
        modtest::Build(*s_pIdx, kProteins, true);
    }
    static void TearDownTestSuite() { delete s_pIdx; }
    static uint32_t MassOf(const std::string &strSQ)
    {
        for (const suitetest::CIndexedPep &p : s_pIdx->vPep)
            if (p.strSQ == strSQ)
                return p.stRec.tMass;
        // This marks the test as failed but does not stop it, so a value must still be returned.
        ADD_FAILURE() << strSQ << " is not indexed";
        return 0;
    }
    // The answer to a window of +-0.001 Da around strSQ's mass plus lfShift.
    static ModSearch::CModAnswer Answer(const ModSearch::CModSet &set, const std::string &strSQ, double lfShift,
                                        uint32_t tCap = 0)
    {
        modtest::COpened o = modtest::Open(*s_pIdx, true);
        ModSearch::CModSearch search(o.Base(), o.pStore.get(), set);
        search.SetIsoformCap(tCap);
        // Indexed masses are whole numbers of 0.00001 Da, hence the division; DaltonWindow turns
        // the two edges back into such units, about 100 on either side of the centre.
        const double lf = MassOf(strSQ) / 1e5 + lfShift;
        uint64_t tLow = 0, tHigh = 0;
        ModSearch::CModSearch::DaltonWindow(lf - 0.001, lf + 0.001, tLow, tHigh);
        ModSearch::CModAnswer ans;
        search.Find(tLow, tHigh, ans);
        return ans;
    }
    // Joins the forms with blanks in answer order, so comparing one string checks the forms, their
    // placements and their order together. The set must be the one the search used, because forms
    // refer to modifications by index.
    static std::string Forms(const ModSearch::CModAnswer &ans, const ModSearch::CModSet &set)
    {
        std::string str;
        for (const ModSearch::CModForm &f : ans.vForms)
            str += (str.empty() ? "" : " ") + ModSearch::CProForma::Format(f, set, true);
        return str;
    }
    // Variable modifications go in first and so have the lower indexes; an empty text adds none.
    static ModSearch::CModSet Set(const char *szVar, const char *szFixed = "", int nMax = 3)
    {
        ModSearch::CModSet set;
        set.AddList(szVar, ModSearch::EModKind::Variable);
        set.AddList(szFixed, ModSearch::EModKind::Fixed);
        set.SetMaxMods(nMax);
        return set;
    }
    static modtest::CBuiltIndex *s_pIdx;
};

modtest::CBuiltIndex *ModSearchEdge::s_pIdx = nullptr;

// Each case searches at the mass of an unmodified peptide plus a shift and expects exactly the
// forms listed, so an empty answer also says that no other peptide in the database matches by
// chance. AGMEPTIDEK has one M, so a shift of 115.994915 could only come from 15.994915 and 100
// sharing it, which must yield nothing. In the last case MEPTIDEK, less 600, lands a little over
// 360 Da: the index starts at 400 Da, but that bound applies to the unmodified mass and the form
// must still be found.
TEST_F(ModSearchEdge, SitesTerminiAndLimits)
{
    struct Case {
        const char *szWhat, *szVar, *szFixed;
        int nMax;
        const char *szPeptide;
        double lfShift;
        const char *szWant; // the forms, in answer order
    } kCases[] = {
        {"two residue mods offered one M", "Oxidation 100@M", "", 3, "AGMEPTIDEK", 15.994915, "AGM[+15.9949]EPTIDEK"},
        {"no residue carries two", "Oxidation 100@M", "", 3, "AGMEPTIDEK", 115.994915, ""},
        {"terminus and residue on the first residue", "Oxidation Acetyl", "", 3, "MEPTIDEK", 42.010565 + 15.994915,
         "[+42.0106]-M[+15.9949]EPTIDEK"},
        {"after the initiator M", "Acetyl", "", 3, "EPTIDEK", 42.010565, "[+42.0106]-EPTIDEK"},
        {"not at a protein's start", "Acetyl", "", 3, "VVVVNPK", 42.010565, ""},
        {"both protein termini", "Acetyl -0.984016@]", "", 3, "MAGICWEEPTIDEL", 42.010565 - 0.984016,
         "[+42.0106]-MAGICWEEPTIDEL-[-0.9840]"},
        {"both termini, initiator M removed", "Acetyl -0.984016@]", "", 3, "AGICWEEPTIDEL", 42.010565 - 0.984016,
         "[+42.0106]-AGICWEEPTIDEL-[-0.9840]"},
        {"starts one protein, inside another", "Acetyl", "", 3, "QWERTYK", 42.010565, "[+42.0106]-QWERTYK"},
        {"a protein C-terminus needs the protein's end", "-0.984016@]", "", 3, "AGMEPTIDEK", -0.984016,
         "AGMEPTIDEK-[-0.9840]"},
        {"a protein C-terminus elsewhere", "-0.984016@]", "", 3, "SSSSSSSSK", -0.984016, ""},
        {"pyro-glu before Q", "Gln->pyro-Glu", "", 3, "QWERTYK", -17.026549, "[-17.0265]-QWERTYK"},
        {"pyro-glu not before V", "Gln->pyro-Glu", "", 3, "VVVVNPK", -17.026549, ""},
        {"a fixed terminus is on every peptide", "Gln->pyro-Glu", "229.162932@^", 3, "QWERTYK", 229.162932,
         "[+229.1629]-QWERTYK"},
        {"it takes the terminus from a variable one", "Gln->pyro-Glu", "229.162932@^", 3, "QWERTYK",
         229.162932 - 17.026549, ""},
        {"a fixed terminus leaves no form without it", "Oxidation", "229.162932@^", 3, "VVVVNPK", 0, ""},
        {"per-kind limit", "Phospho@S:1", "", 3, "SSSSSSSSK", 2 * 79.966331, ""},
        {"per-peptide limit", "Phospho@S", "", 2, "SSSSSSSSK", 3 * 79.966331, ""},
        {"no variable ones allowed", "Oxidation", "", 0, "MEPTIDEK", 0, "MEPTIDEK"},
        {"a mass below the index's minimum", "-600@^", "", 3, "MEPTIDEK", -600, "[-600.0000]-MEPTIDEK"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.szWhat);
        const ModSearch::CModSet set = Set(c.szVar, c.szFixed, c.nMax);
        EXPECT_EQ(Forms(Answer(set, c.szPeptide, c.lfShift), set), c.szWant);
    }
}

// A cap must cut the tail of the full answer and not choose other placements: the ten forms kept
// are compared with the first ten of the uncapped answer, and 56 - 10 = 46 are reported as cut.
// Sites are filled from the left, so the first form has them on residues 1, 2 and 3.
TEST_F(ModSearchEdge, CapListsTheFirstPlacementsAndCountsTheRest)
{
    const ModSearch::CModSet set = Set("Phospho@S");
    const ModSearch::CModAnswer all = Answer(set, "SSSSSSSSK", 3 * 79.966331);
    ASSERT_EQ(all.vForms.size(), 56u); // 8 sites, 3 of them
    EXPECT_EQ(all.tCutForms, 0u);
    const ModSearch::CModAnswer cut = Answer(set, "SSSSSSSSK", 3 * 79.966331, 10);
    ASSERT_EQ(cut.vForms.size(), 10u);
    EXPECT_EQ(cut.tCutForms, 46u);
    EXPECT_EQ(cut.tCutPeptides, 1u);
    EXPECT_EQ(ModSearch::CProForma::Format(cut.vForms[0], set, true), "S[+79.9663]S[+79.9663]S[+79.9663]SSSSSK");
    EXPECT_TRUE(std::equal(cut.vForms.begin(), cut.vForms.end(), all.vForms.begin()));
    EXPECT_EQ(cut.CutLine(10), "46 form(s) of 1 peptide(s) left out by the cap of 10 form(s) per peptide");
    // With at most one per peptide, each of the eight S gives one form.
    EXPECT_EQ(Answer(Set("Phospho@S:1"), "SSSSSSSSK", 79.966331).vForms.size(), 8u);
}

// The same answer object goes through several searches, so the counts also show that Find starts
// it afresh: the second search expects one short combination again, not two.
TEST_F(ModSearchEdge, SaysWhatTheIndexCannotCover)
{
    // +300 on a 650-Da form needs a 350-Da peptide: below the index's 400 Da.
    ModSearch::CModSet set = Set("300@^");
    modtest::COpened o = modtest::Open(*s_pIdx, false);
    ModSearch::CModSearch search(o.Base(), o.pStore.get(), set);
    ModSearch::CModAnswer ans;
    // This window is 650.00 to 650.10 Da. The two combinations are the bare peptide, which is
    // covered, and the one with +300, which needs 350.00 to 350.10 Da.
    search.Find(65000000, 65010000, ans);
    EXPECT_EQ(ans.tCombos, 2u);
    EXPECT_EQ(ans.tShort, 1u);
    EXPECT_EQ(ans.UncoveredLine(), "not covered: 1 of 2 modification combinations need unmodified masses outside the "
                                   "index's [400.00000, 10000.00000] Da (down to 350.00000 Da); their forms there are "
                                   "not listed");
    // From 10000.00 to 10000.10 Da it is the bare combination that falls short, while +300 needs
    // only 9700.00 to 9700.10 Da and is covered.
    search.Find(1000000000, 1000010000, ans); // unmodified, the window reaches past the index's 10000 Da
    EXPECT_EQ(ans.tShort, 1u);
    EXPECT_NE(ans.UncoveredLine().find("(up to 10000.10000 Da)"), std::string::npos) << ans.UncoveredLine();
    // Here +300 needs 400.00 to 400.10 Da, which begins exactly on the index's lower bound, so the
    // bound itself counts as covered.
    search.Find(70000000, 70010000, ans);
    EXPECT_TRUE(ans.Covered());
    EXPECT_EQ(ans.UncoveredLine(), "");
    // A delta that would take every mass below zero finds nothing and fails nothing.
    ModSearch::CModSet neg = Set("-5000@^");
    ModSearch::CModSearch searchNeg(o.Base(), o.pStore.get(), neg);
    searchNeg.Find(0, 1000, ans);
    // The window is 0 to 0.01 Da; an empty answer passes, and so does one whose first form carries
    // no modification.
    EXPECT_TRUE(ans.vForms.size() == 0 || ans.vForms[0].vMods.empty());
}

// Acetyl sits on a protein's N-terminus by default, a site that is decided from protein sequences,
// so the search needs a store to read them from. Passing none is accepted while the reader is open
// and must throw once it is closed.
TEST_F(ModSearchEdge, RefusesWhatItCannotAnswer)
{
    modtest::COpened o = modtest::Open(*s_pIdx, false);
    const ModSearch::CModSet set = Set("Acetyl");
    EXPECT_NO_THROW(ModSearch::CModSearch(o.Base(), nullptr, set)); // the reader's own store
    o.pReader->Close();
    EXPECT_THROW(ModSearch::CModSearch(o.Base(), nullptr, set), proteomics_sdk::CUsageError);
}

} // namespace
