// Modification texts (good ones and the message of bad ones), the set's
// limits, and ProForma output.
#include <peptideindex/common/Failures.h>
#include <peptideindex/modsearch/ModSet.h>
#include <peptideindex/modsearch/ProForma.h>

#include <gtest/gtest.h>

using ModSearch::CModification;
using ModSearch::EModKind;
using ModSearch::EModSite;

// The text carries no kind, so each row passes one to Parse. A plain number serves as both the
// monoisotopic and the average delta, while a known name brings two separate deltas and its usual
// sites. An "@" part replaces those sites: "phospho:1" keeps STY, "Phospho@Y" allows Y alone.
TEST(ModText, ParsesEachForm)
{
    struct Case {
        const char *szText;
        EModKind eKind;
        double lfMono, lfAvrg;
        EModSite eSite;
        // Letters come back in upper case, so "sty" gives "STY". A terminus written without
        // letters gives an empty string.
        const char *szResidues;
        // -1 stands for a text without a ":N" limit of its own.
        int nMax;
    } kCases[] = {
        {"15.994915@M", EModKind::Variable, 15.994915, 15.994915, EModSite::Residue, "M", -1},
        {"79.966331@STY:2", EModKind::Variable, 79.966331, 79.966331, EModSite::Residue, "STY", 2},
        {"79.966331@sty", EModKind::Variable, 79.966331, 79.966331, EModSite::Residue, "STY", -1},
        {"-17.026549@^Q", EModKind::Variable, -17.026549, -17.026549, EModSite::PeptideN, "Q", -1},
        {"42.010565@[", EModKind::Variable, 42.010565, 42.010565, EModSite::ProteinN, "", -1},
        {"-0.984016@$", EModKind::Variable, -0.984016, -0.984016, EModSite::PeptideC, "", -1},
        {"14.01565@]K", EModKind::Fixed, 14.01565, 14.01565, EModSite::ProteinC, "K", -1},
        {"229.162932@^", EModKind::Fixed, 229.162932, 229.162932, EModSite::PeptideN, "", -1},
        {"Oxidation", EModKind::Variable, 15.994915, 15.9994, EModSite::Residue, "M", -1},
        {"phospho:1", EModKind::Variable, 79.966331, 79.9799, EModSite::Residue, "STY", 1},
        {"Phospho@Y", EModKind::Variable, 79.966331, 79.9799, EModSite::Residue, "Y", -1},
        {"Acetyl", EModKind::Variable, 42.010565, 42.0367, EModSite::ProteinN, "", -1},
        {"Acetyl@^", EModKind::Fixed, 42.010565, 42.0367, EModSite::PeptideN, "", -1},
        {"Gln->pyro-Glu", EModKind::Variable, -17.026549, -17.0305, EModSite::PeptideN, "Q", -1},
        {"Deamidated", EModKind::Variable, 0.984016, 0.9848, EModSite::Residue, "NQ", -1},
        {"Carbamidomethyl@^C", EModKind::Fixed, 57.021464, 57.0513, EModSite::PeptideN, "C", -1},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.szText);
        const CModification m = CModification::Parse(c.szText, c.eKind);
        EXPECT_DOUBLE_EQ(m.Delta(true), c.lfMono);
        EXPECT_DOUBLE_EQ(m.Delta(false), c.lfAvrg);
        EXPECT_EQ(m.m_eSite, c.eSite);
        EXPECT_EQ(m.m_strResidues, c.szResidues);
        EXPECT_EQ(m.m_nMax, c.nMax);
        EXPECT_EQ(m.m_eKind, c.eKind);
    }
}

// A refusal must quote the text, give the row's own reason and show the accepted form. The kind
// matters as well as the text: a limit is refused on the fixed "Acetyl@[:1", though "phospho:1"
// passes as variable above.
TEST(ModText, BadTextNamesItselfAndTheForm)
{
    struct Case {
        const char *szText;
        EModKind eKind;
        const char *szWhy;
    } kCases[] = {
        {"", EModKind::Variable, "no delta or name"},
        {"15.99", EModKind::Variable, "needs its sites"},
        {"15.99@", EModKind::Variable, "no site"},
        {"15.99@M1", EModKind::Variable, "'1' is neither"},
        {"15.99@^[", EModKind::Variable, "'[' is neither"},
        {"abc@M", EModKind::Variable, "neither a number nor a known name"},
        {"0@M", EModKind::Variable, "non-zero"},
        {"6000@M", EModKind::Variable, "-5000 to 5000"},
        {"nan@M", EModKind::Variable, "non-zero"},
        {"Oxidation:x", EModKind::Variable, "whole number"},
        {"Oxidation:-1", EModKind::Variable, "whole number"},
        {"Acetyl@[:1", EModKind::Fixed, "takes no limit"},
        {"57.021464@C", EModKind::Fixed, "amino-acid table"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.szText);
        try {
            CModification::Parse(c.szText, c.eKind);
            // Reached only when Parse accepts the text. The failure is non-fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const proteomics_sdk::CUsageError &e) {
            const std::string str = e.what();
            EXPECT_NE(str.find(std::string("bad modification '") + c.szText + "'"), std::string::npos) << str;
            EXPECT_NE(str.find(c.szWhy), std::string::npos) << str;
            EXPECT_NE(str.find("DELTA@SITES or NAME[@SITES]"), std::string::npos) << str;
        }
    }
}

TEST(ModSetLimits, PerKindAndPerPeptide)
{
    ModSearch::CModSet set;
    // Commas and blanks both separate entries. Indexes follow the order of adding: 0 Oxidation, 1
    // Phospho, 2 Acetyl, and 3 for the fixed one added next.
    set.AddList("Oxidation, Phospho:2 Acetyl", EModKind::Variable);
    set.Add("14.01565@]", EModKind::Fixed);
    // Fatal on purpose, since the calls below use indexes up to 3.
    ASSERT_EQ(set.Mods().size(), 4u);
    EXPECT_EQ(set.MaxOf(0), 3); // the set's default
    EXPECT_EQ(set.MaxOf(1), 2);
    EXPECT_EQ(set.MaxOf(2), 1); // a terminus holds one
    EXPECT_EQ(set.MaxOf(3), 1);
    // The smaller of the two limits counts: Phospho's own 2 drops to 1 under a set limit of 1.
    set.SetMaxMods(1);
    EXPECT_EQ(set.MaxOf(0), 1);
    EXPECT_EQ(set.MaxOf(1), 1);
    EXPECT_TRUE(set.HasProteinTerminal());
    // Units are hundred-thousandths of a mass unit, rounded: 15.994915 becomes 1599492, and the
    // average 15.9994 becomes 1599940.
    EXPECT_EQ(set.DeltaUnits(0, true), 1599492);
    EXPECT_EQ(set.DeltaUnits(0, false), 1599940);
    EXPECT_EQ(set.Describe(), "variable Oxidation, Phospho:2, Acetyl; fixed 14.01565@]; at most 1 variable per peptide");
    EXPECT_THROW(set.SetMaxMods(11), proteomics_sdk::CUsageError);
    EXPECT_THROW(set.SetMaxMods(-1), proteomics_sdk::CUsageError);
}

// Sites are numbered 0 for the N-terminus, 1 to 8 for the residues of MEPTMIDE and 9 for the
// C-terminus.
TEST(ProForma, WritesTerminiResiduesAndStacks)
{
    ModSearch::CModSet set;
    set.AddList("Oxidation Acetyl -0.984016@$ 100@M", EModKind::Variable);
    struct Case {
        // Each pair is a site and an index into the set, so {5, 0} puts Oxidation on the second M
        // and {9, 2} puts -0.984016 on the C-terminus. Deltas are written with a sign and four
        // decimals.
        std::vector<ModSearch::CPlacedMod> vMods;
        bool bMono;
        const char *szWant;
    } kCases[] = {
        {{}, true, "MEPTMIDE"},
        {{{5, 0}}, true, "MEPTM[+15.9949]IDE"},
        {{{0, 1}}, true, "[+42.0106]-MEPTMIDE"},
        {{{0, 1}, {1, 0}, {9, 2}}, true, "[+42.0106]-M[+15.9949]EPTMIDE-[-0.9840]"},
        {{{1, 0}, {5, 3}}, true, "M[+15.9949]EPTM[+100.0000]IDE"},
        {{{0, 1}, {1, 0}}, false, "[+42.0367]-M[+15.9994]EPTMIDE"},
    };
    for (const Case &c : kCases) {
        ModSearch::CModForm form;
        // Only the sequence and the placements are filled in, as the expected text depends on
        // these and the mass type alone.
        form.strSQ = "MEPTMIDE";
        form.vMods = c.vMods;
        EXPECT_EQ(ModSearch::CProForma::Format(form, set, c.bMono), c.szWant);
    }
}
