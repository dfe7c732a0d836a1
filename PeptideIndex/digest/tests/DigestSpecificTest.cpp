// Worked examples of each digestion mode, N-terminal enzymes, failure texts and bad input.

#include <peptideindex/digest/DigestSimulator.h>
#include "DigestTestUtil.h"
#include <peptideindex/common/EnzymeTable.h>
#include <peptideindex/testsupport/FailureCapture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace PeptideIndex;
using proteomics_sdk::CEnzyme;
using suitetest::CatchFailure;

namespace {

// The arguments are the name, the residues cut at, the residues that block a cut when they come
// next, and whether the cut falls before the residue instead of after it. So kTrypsin splits GKAAA
// into GK and AAA, while kAspN splits AAGD into AAG and D.
const CEnzyme kTrypsin("Trypsin", "KR", "P", false);
const CEnzyme kAspN("Asp-N", "D", "", true);
// Here a P after the K blocks the cut, unlike the built-in LysN, which the table below expects to
// cut RPKPQQFFGLM into RP and KPQQFFGLM.
const CEnzyme kLysN("Lys-N", "K", "P", true);

// Peptide as (start, length, missed) for order-sensitive comparisons.
struct Pep {
    // Plain unsigned fields, so a length that a record keeps modulo 256 is printed as a number and
    // not as a character.
    unsigned a, L, miss;
    bool operator==(const Pep &o) const { return a == o.a && L == o.L && miss == o.miss; }
};
std::ostream &operator<<(std::ostream &os, const Pep &p) { return os << "[" << p.a << "+" << p.L << " m" << p.miss << "]"; }

// Keeps the order of the list, since the tests check order as well as content. tBase is the offset
// the routine was told to add to positions: with 100, a stored position of 102 becomes 2.
template <class T> std::vector<Pep> Peps(const std::vector<T> &v, uint32_t tBase = 0)
{
    std::vector<Pep> out;
    for (const T &r : v)
        out.push_back({r.tPos - tBase, r.cLen, r.cMiss});
    return out;
}

class DigestSpecific : public ::testing::Test {
protected:
    // Works out the expected stored mass without the simulator: residue masses are summed with
    // nothing added for water, scaled to units of 1/100000 Da, and rounded by adding 0.5 before
    // the fraction is cut off. With bMono false the average masses are summed.
    uint32_t Mass(const std::string &s, bool bMono = true) const
    {
        double lf = 0.0;
        for (char c : s)
            lf += m_calc.GetfAAMass(c, bMono);
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<long double>(lf) * 100000.0L + 0.5L));
    }

    // GoogleTest builds a new fixture for each test, so the simulator's own list cannot carry over
    // from one test to another, though successive calls within a test share it.
    CPepCalcFunc m_calc;
    CDigestSimulator m_sim;
};

} // namespace

// The one inner cut of MKAR is after K, giving MK, KAR's tail AR, and the joined MKAR with one
// missed cleavage. DigestPros2 then adds the forms that exist once the leading M is removed, K and
// KAR; AR is not repeated, because it does not begin at the protein start.
TEST_F(DigestSpecific, TrypsinOnMKARWithAndWithoutTheMethionine)
{
    m_sim.DigestPros("MKAR", kTrypsin, m_calc, true, 3, nullptr);
    const std::vector<_PEP_INFO> &v = m_sim.GetvSubPeptides();
    EXPECT_EQ(Peps(v), (std::vector<Pep>{{0, 2, 0}, {2, 2, 0}, {0, 4, 1}}));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].tMass, Mass("MK"));
    EXPECT_EQ(v[2].tMass, Mass("MKAR"));

    std::vector<_PEP_INFO_EX> vEx(1); // appended to, never emptied
    // The last three arguments are the position offset, the protein number and the range number,
    // each checked below.
    m_sim.DigestPros2("MKAR", kTrypsin, m_calc, false, 3, nullptr, vEx, 100, 7, 258);
    // One element was there before the call and five were added; the old one is erased so that the
    // indexes below count new records only.
    ASSERT_EQ(vEx.size(), 6u);
    vEx.erase(vEx.begin());
    EXPECT_EQ(Peps(vEx, 100), (std::vector<Pep>{{0, 2, 0}, {2, 2, 0}, {0, 4, 1}, {1, 1, 0}, {1, 3, 1}}));
    // Index 4 is {1, 3, 1}, the longest form without the methionine, so its mass must leave M out.
    // It is an average mass because this call passed false.
    EXPECT_EQ(vEx[4].tMass, Mass("KAR", false));
    EXPECT_EQ(vEx[4].tProID, 7u);
    EXPECT_EQ(vEx[4].cDatNum, 2); // range number modulo 256
    // The list still held three peptides from the DigestPros call above, so this shows that a
    // routine writing to a caller's vector clears it too.
    EXPECT_TRUE(m_sim.GetvSubPeptides().empty()) << "every routine empties the simulator's own list";
}

// Each built-in enzyme by name, against peptides written out by hand from its
// textbook rule (no missed cleavages), so a wrong residue, side or blocking
// residue in the table shows. Human ubiquitin (76 residues; lysines 6, 11, 27,
// 29, 33, 48, 63) carries every cut residue but W, and an E-P; the peptides
// bradykinin, substance P and bovine beta-casomorphin-7 carry R-P, K-P, Y-P, F-P.
TEST_F(DigestSpecific, BuiltInEnzymesCutRealSequencesAsTextbooksSay)
{
    const std::string kUbiquitin = "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";
    const std::string kBradykinin = "RPPGFSPFR";
    const std::string kSubstanceP = "RPKPQQFFGLM";
    const std::string kCasomorphin = "YPFPGPI";
    const struct Case {
        const char *szEnzyme;
        const std::string &strSQ;
        std::vector<std::string> vExpect;
    } cases[] = {
        {"Trypsin", kUbiquitin, {"MQIFVK", "TLTGK", "TITLEVEPSDTIENVK", "AK", "IQDK", "EGIPPDQQR", "LIFAGK", "QLEDGR",
                                 "TLSDYNIQK", "ESTLHLVLR", "LR", "GG"}},
        {"Trypsin", kBradykinin, {"RPPGFSPFR"}},
        {"Trypsin", kSubstanceP, {"RPKPQQFFGLM"}},
        {"Trypsin_P", kUbiquitin, {"MQIFVK", "TLTGK", "TITLEVEPSDTIENVK", "AK", "IQDK", "EGIPPDQQR", "LIFAGK", "QLEDGR",
                                   "TLSDYNIQK", "ESTLHLVLR", "LR", "GG"}},
        {"Trypsin_P", kBradykinin, {"R", "PPGFSPFR"}},
        {"Trypsin_P", kSubstanceP, {"R", "PK", "PQQFFGLM"}},
        {"LysC", kUbiquitin, {"MQIFVK", "TLTGK", "TITLEVEPSDTIENVK", "AK", "IQDK", "EGIPPDQQRLIFAGK", "QLEDGRTLSDYNIQK",
                              "ESTLHLVLRLRGG"}},
        {"LysC", kSubstanceP, {"RPKPQQFFGLM"}},
        {"LysN", kUbiquitin, {"MQIFV", "KTLTG", "KTITLEVEPSDTIENV", "KA", "KIQD", "KEGIPPDQQRLIFAG", "KQLEDGRTLSDYNIQ",
                              "KESTLHLVLRLRGG"}},
        {"LysN", kSubstanceP, {"RP", "KPQQFFGLM"}},
        {"ArgC", kUbiquitin, {"MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQR", "LIFAGKQLEDGR", "TLSDYNIQKESTLHLVLR", "LR",
                              "GG"}},
        {"ArgC", kBradykinin, {"RPPGFSPFR"}},
        {"AspN", kUbiquitin, {"MQIFVKTLTGKTITLEVEPS", "DTIENVKAKIQ", "DKEGIPP", "DQQRLIFAGKQLE", "DGRTLS",
                              "DYNIQKESTLHLVLRLRGG"}},
        {"GluC", kUbiquitin, {"MQIFVKTLTGKTITLE", "VEPSDTIE", "NVKAKIQDKE", "GIPPDQQRLIFAGKQLE", "DGRTLSDYNIQKE",
                              "STLHLVLRLRGG"}},
        {"Chymotrypsin", kUbiquitin, {"MQIF", "VKTL", "TGKTITL", "EVEPSDTIENVKAKIQDKEGIPPDQQRL", "IF", "AGKQL",
                                      "EDGRTL", "SDY", "NIQKESTL", "HL", "VL", "RL", "RGG"}},
        {"Chymotrypsin", kSubstanceP, {"RPKPQQF", "F", "GL", "M"}},
        {"Chymotrypsin", kCasomorphin, {"YPFPGPI"}},
    };
    // A set, because several rows share an enzyme: its size counts distinct names, which the last
    // check compares with the built-in table. Adding an enzyme there fails this test until it gets
    // a row here.
    std::set<std::string> setCovered;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.szEnzyme) + " on " + c.strSQ);
        CEnzyme enzyme;
        ASSERT_TRUE(proteomics_sdk::FindEnzyme(c.szEnzyme, enzyme));
        // No missed cleavages and no filter, so that short pieces such as AK and GG stay in the
        // list; a default filter would drop peptides under four residues.
        m_sim.DigestPros(c.strSQ, enzyme, m_calc, true, 0, nullptr);
        std::vector<std::string> vGot;
        for (const _PEP_INFO &pep : m_sim.GetvSubPeptides())
            vGot.push_back(c.strSQ.substr(pep.tPos, pep.cLen));
        EXPECT_EQ(vGot, c.vExpect);
        setCovered.insert(c.szEnzyme);
    }
    EXPECT_EQ(setCovered.size(), proteomics_sdk::BuiltInEnzymes().size()) << "every built-in enzyme has a row";
}

// Edge cases of where cuts fall. In GKAKPAR the K before P is not a cut, so the whole protein
// counts one missed cleavage, not two. In KKK the last K coincides with the protein end and must
// not open an empty fourth peptide.
TEST_F(DigestSpecific, CutListCases)
{
    struct Case {
        const char *szSQ;
        CEnzyme enz;
        uint32_t tMiss;
        std::vector<Pep> expect;
    } cases[] = {
        {"AKPR", kTrypsin, 0, {{0, 4, 0}}},                                 // K blocked by P
        {"GKAAA", kTrypsin, 0, {{0, 2, 0}, {2, 3, 0}}},                     // protein end closes
        {"GKAKPAR", kTrypsin, 1, {{0, 2, 0}, {2, 5, 0}, {0, 7, 1}}},        // blocked cut inside
        {"KKK", CEnzyme("T", "K", "P", false), 0, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}},
        // N-terminal: a cleavage residue at 0 gives one cut; the end closes after a final cleavage residue.
        {"DAAGDKK", kAspN, 3, {{0, 4, 0}, {4, 3, 0}, {0, 7, 1}}},
        {"AAGD", kAspN, 3, {{0, 3, 0}, {3, 1, 0}, {0, 4, 1}}},
        {"AKPAKD", kLysN, 0, {{0, 4, 0}, {4, 2, 0}}}, // K before P blocked, mirror of trypsin
        {"", kTrypsin, 3, {}},
    };
    for (const Case &c : cases) {
        std::vector<_PEP_INFO> v;
        // The vector is new for each row, so the comparison covers this call alone, and the empty
        // protein must leave it empty.
        m_sim.DigestPros1(c.szSQ, c.enz, m_calc, true, c.tMiss, nullptr, v, 0);
        EXPECT_EQ(Peps(v), c.expect) << c.szSQ;
    }
}

// Both record types must give the same peptides in the same order. The piece [3,6) appears once,
// since removing M changes only peptides that start at 0, and the shortened ones keep their
// positions in the full protein.
TEST_F(DigestSpecific, NTerminalExtendedAndTaggedFormsIncludeTheMethionineStep)
{
    // Asp-N cuts before D at 3: whole-protein peptides [0,3) [3,6) [0,6); without M: [1,3) [1,6).
    const std::string s = "MAADKK";
    const std::vector<Pep> expect{{0, 3, 0}, {3, 3, 0}, {0, 6, 1}, {1, 2, 0}, {1, 5, 1}};
    std::vector<_PEP_INFO_EX> vEx;
    m_sim.DigestPros2(s, kAspN, m_calc, true, 3, nullptr, vEx, 0, 1, 0);
    EXPECT_EQ(Peps(vEx), expect);
    std::vector<_PEP_INFO_EX_TAG> vTag;
    m_sim.DigestPros2(s, kAspN, m_calc, true, 3, nullptr, vTag, 0, 1, 0);
    EXPECT_EQ(Peps(vTag), expect);
    ASSERT_EQ(vEx.size(), 5u);
    // Same end as the first peptide MAA but without M, so a mass that still included the
    // methionine would show here.
    EXPECT_EQ(vEx[3].tMass, Mass("AA"));
    EXPECT_EQ(vEx[4].tMass, Mass("AADKK"));
    EXPECT_EQ(vTag[4].tMass, Mass("AADKK"));
}

// The bound is set to exactly the mass of WWWWK, first as the minimum and then as the maximum, and
// the peptide must be kept both times. The heavier WWWWWR passes the first window and falls
// outside the second.
TEST_F(DigestSpecific, MassWindowIsClosedAtBothEnds)
{
    const std::string s = "WWWWKWWWWWR"; // WWWWK, WWWWWR
    CPepFilter f;
    f.SetMaxPepMass(1200.0);
    double lfExact = 0.0;
    // The bound comes from the same calculator the simulator uses, so it sits on the peptide's
    // mass itself; a typed decimal could land just to one side.
    m_calc.SumSQResiduesMass(lfExact, "WWWWK", true);
    f.SetMinPepMass(lfExact);
    std::vector<_PEP_INFO> v;
    m_sim.DigestPros1(s, kTrypsin, m_calc, true, 0, &f, v, 0);
    EXPECT_EQ(Peps(v), (std::vector<Pep>{{0, 5, 0}, {5, 6, 0}}));
    f.SetMinPepMass(400.0);
    f.SetMaxPepMass(lfExact);
    v.clear();
    m_sim.DigestPros1(s, kTrypsin, m_calc, true, 0, &f, v, 0);
    EXPECT_EQ(Peps(v), (std::vector<Pep>{{0, 5, 0}}));
}

// Expected peptides are listed by where they end, shorter ones first among equal ends. In the
// first case the K at 5 closes peptides at 6: with a minimum length of 4 the starts are 2, 1 and
// 0, giving lengths 4, 5 and 6. Peptides after the cut start at 6.
TEST_F(DigestSpecific, SemiSpecificOrderAndBlockedEnds)
{
    CPepFilter f; // lengths 4..100
    std::vector<_PEP_INFO> v;
    m_sim.SemiDigestPros1("WWWWWKWWWWW", kTrypsin, m_calc, true, 0, &f, v, 0);
    EXPECT_EQ(Peps(v), (std::vector<Pep>{{0, 4, 0}, {0, 5, 0}, {2, 4, 0}, {1, 5, 0}, {0, 6, 0}, {6, 4, 0}, {6, 5, 0}}));

    v.clear(); // K before P is blocked: no peptide ends at it, and only the protein start starts peptides
    m_sim.SemiDigestPros1("WWWWWKPWWW", kTrypsin, m_calc, true, 0, &f, v, 0);
    // The K is at position 5, so a peptide closed by it would start at 0 and have length 6, or
    // start later; both are ruled out here.
    for (const Pep &p : Peps(v))
        EXPECT_TRUE(p.a == 0 && p.a + p.L != 6) << p;

    v.clear(); // N-terminal mirror: starts at the protein start or the cut before D, or ends at a cut or the protein end
    m_sim.SemiDigestPros1("WWWWWDWWWWW", kAspN, m_calc, true, 0, &f, v, 0);
    EXPECT_EQ(Peps(v), (std::vector<Pep>{{0, 4, 0}, {1, 4, 0}, {0, 5, 0}, {5, 4, 0}, {5, 5, 0}, {7, 4, 0}, {6, 5, 0},
                                         {5, 6, 0}}));
}

// Here the upper limits are exclusive, unlike the mass window of DigestPros1. With the maximum set
// to the mass of WWWWK, the untagged semi-specific form keeps that peptide and the tagged form
// drops it, which is the only difference in count.
TEST_F(DigestSpecific, HalfOpenWindowsOfTaggedSemiAndNonSpecific)
{
    const std::string s = "WWWWKWWWWWR";
    double lfMax = 0.0;
    m_calc.SumSQResiduesMass(lfMax, "WWWWK", true);
    CPepFilter f;
    f.SetMaxPepMass(lfMax);
    // Membership only, since order is not the point here; std::find is available through the
    // <algorithm> include in DigestTestUtil.h.
    auto Has = [](const std::vector<Pep> &v, Pep p) { return std::find(v.begin(), v.end(), p) != v.end(); };
    std::vector<_PEP_INFO_EX> vEx;
    m_sim.SemiDigestPros1(s, kTrypsin, m_calc, true, 0, &f, vEx, 0, 0, 0);
    std::vector<_PEP_INFO_EX_TAG> vTag;
    m_sim.SemiDigestPros1(s, kTrypsin, m_calc, true, 0, &f, vTag, 0, 0, 0);
    EXPECT_TRUE(Has(Peps(vEx), {0, 5, 0}));
    EXPECT_FALSE(Has(Peps(vTag), {0, 5, 0}));
    EXPECT_EQ(vEx.size(), vTag.size() + 1);

    CPepFilter g;
    // A maximum of 6 lets through lengths 4 and 5 only. On nine residues that is six starts for
    // length 4 and five for length 5, the eleven peptides expected below.
    g.SetMaxPepLength(6);
    vTag.clear();
    m_sim.NoneEnzymeDigestPros1("WWWWWWWWW", m_calc, true, 3, &g, vTag, 0, 0, 0);
    EXPECT_EQ(Peps(vTag), (std::vector<Pep>{{0, 4, 0}, {1, 4, 0}, {0, 5, 0}, {2, 4, 0}, {1, 5, 0}, {3, 4, 0},
                                            {2, 5, 0}, {4, 4, 0}, {3, 5, 0}, {5, 4, 0}, {4, 5, 0}}));
}

TEST_F(DigestSpecific, TagsReadEachPeptidesOwnResidues)
{
    std::vector<_PEP_INFO_EX_TAG> v;
    m_sim.DigestPros2("ILKLIKILK", kTrypsin, m_calc, true, 0, nullptr, v, 0, 0, 0);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].tMass, v[1].tMass);
    EXPECT_NE(v[0].lfTag, v[1].lfTag);
    EXPECT_EQ(v[0].lfTag, v[2].lfTag);
    // From the last residue inward: K, L, I weighted by ln 2, ln 3, ln 5.
    EXPECT_DOUBLE_EQ(v[0].lfTag, std::log(2.0) * ('K' - 'A') + std::log(3.0) * ('L' - 'A') + std::log(5.0) * ('I' - 'A'));
}

// Input that yields no usable mass must neither throw nor produce records. Later parts cover
// letters without a mass, a peptide longer than one byte can count, and a very long protein.
TEST_F(DigestSpecific, BadInput)
{
    CPepFilter f;
    std::vector<_PEP_INFO_EX_TAG> vTag;
    std::vector<uint32_t> vCount(1000);
    // Lower-case letters and symbols weigh nothing, so whatever is cut from them stays under the
    // filter's minimum mass. The vector is shared by all three inputs and checked once after the
    // loop.
    for (const std::string &s : {std::string(), std::string("kkkkrrrraaaaggggwwww"), std::string("1234*#@!....")}) {
        m_sim.DigestPros2(s, kTrypsin, m_calc, true, 3, &f, vTag, 0, 0, 0);
        m_sim.SemiDigestPros1(s, kTrypsin, m_calc, true, 3, &f, vTag, 0, 0, 0);
        m_sim.NoneEnzymeDigestPros1(s, m_calc, true, 3, &f, vTag, 0, 0, 0);
        m_sim.ComputePepNumAtEachMassBin(s, kTrypsin, m_calc, true, 3, &f, vCount, 20);
    }
    EXPECT_TRUE(vTag.empty());

    // Unknown letters weigh nothing but still count as residues.
    std::vector<_PEP_INFO> v;
    // Cutting compares letters only, so a lower-case k works as a cleavage residue although it has
    // no mass.
    m_sim.DigestPros1("aakaa", CEnzyme("k", "k", "", false), m_calc, true, 0, nullptr, v, 0);
    EXPECT_EQ(Peps(v), (std::vector<Pep>{{0, 3, 0}, {3, 2, 0}}));
    EXPECT_EQ(v[0].tMass, 0u);

    // Unfiltered: lengths are stored modulo 256, tags use the 100 weights there are.
    const std::string strLong(300, 'G');
    vTag.clear();
    // No K or R occurs, so the whole protein is one peptide; its length 300 is stored as 44.
    m_sim.DigestPros2(strLong, kTrypsin, m_calc, true, 0, nullptr, vTag, 0, 0, 0);
    ASSERT_EQ(vTag.size(), 1u);
    EXPECT_EQ(vTag[0].cLen, 300 % 256);
    double lfTag = 0.0;
    // Adds the terms in order with the same formula, as the check below asks for exact equality.
    // All residues are G, so which 100 of the 300 are read makes no difference to the sum.
    for (size_t k = 0; k < 100; ++k)
        lfTag += std::log(static_cast<double>(nPrime[k])) * ('G' - 'A');
    EXPECT_EQ(vTag[0].lfTag, lfTag);

    // A 100,000-residue protein in every mode.
    std::string strHuge;
    // The literal has 96 residues, so the index wraps before its terminating zero and the text
    // repeats until the size is reached.
    for (size_t i = 0; strHuge.size() < 100000; ++i)
        strHuge += "MSTAVLENPGLGRKLSDFGQETSYIEDNCNQNGAISLIFSLKEEVGALAKVLRLFEENDINLTHIESRPSRLKKDEYEFFTHLDKRSLPALTNIIK"[i % 96];
    CPepFilter g;
    // A window of only 10 Da keeps the result small while the modes still have to work through the
    // whole protein.
    g.SetMinPepMass(1000.0);
    g.SetMaxPepMass(1010.0);
    std::vector<_PEP_INFO_EX_TAG> vBig;
    m_sim.DigestPros2(strHuge, kTrypsin, m_calc, true, 3, &g, vBig, 0, 0, 0);
    m_sim.SemiDigestPros1(strHuge, kTrypsin, m_calc, true, 3, &g, vBig, 0, 0, 0);
    m_sim.NoneEnzymeDigestPros1(strHuge, m_calc, true, 3, &g, vBig, 0, 0, 0);
    EXPECT_GT(vBig.size(), 100u);
    // The end of a peptide may equal the protein length of 100000 but not pass it. ASSERT stops at
    // the first bad record instead of reporting thousands.
    for (const _PEP_INFO_EX_TAG &r : vBig)
        ASSERT_LT(r.tPos + r.cLen, 100001u);
}

// Compares whole messages, so wording, line breaks and order of context are all fixed by this
// test. The detail line comes first and the outer context after it, with the values that the
// routine had at hand.
TEST_F(DigestSpecific, FailureTextsCarryTheirContext)
{
    CPepFilter f;
    // Sizes 2 and 1 differ from zero and from each other, so the size in a message shows that the
    // caller's vector was the one reported.
    std::vector<_PEP_INFO_EX_TAG> vTag(2);
    std::vector<_PEP_INFO> vInfo(1);
    std::vector<uint32_t> vCount(4);
    struct Case {
        // The lambdas hold references to the locals above and run in the loop below, while these
        // are still alive.
        std::function<void()> fn;
        std::string strText;
    } cases[] = {
        {[&] { m_sim.SemiDigestPros1("MKAR", kTrypsin, m_calc, true, 3, nullptr, vTag, 0, 7, 0); },
         "\t  at CDigestSimulator::SemiDigestPros1() Filter should not be null!\n"
         "\t  at CDigestSimulator::SemiDigestPros1() \n\t\t  tProID = 7\n\t\t  strProteinSQ = MKAR\n"
         "\t\t  m_vsDat.size() = 2\n"},
        {[&] { m_sim.SemiDigestPros1("MKAR", kTrypsin, m_calc, true, 3, nullptr, vInfo, 0); },
         "\t  at CDigestSimulator::SemiDigestPros1() Filter should not be null!\n"
         "\t  at CDigestSimulator::SemiDigestPros1() \n\t\t  strProteinSQ = MKAR\n\t\t  m_vsDat.size() = 1\n"},
        {[&] { m_sim.NoneEnzymeDigestPros1("", m_calc, true, 3, nullptr, vTag, 0, 3, 0); },
         "\t  at CDigestSimulator::NoneEnzymeDigestPros1() Filter should not be null!\n"
         "\t  at CDigestSimulator::NoneEnzymeDigestPros1() \n\t\t  tProID = 3\n\t\t  strProteinSQ = \n"
         "\t\t  m_vsDat.size() = 2\n"},
        {[&] { m_sim.ComputeSemiPepNumAtEachMassBin("MKAR", kTrypsin, m_calc, true, 3, nullptr, vCount, 20); },
         "\t  at CDigestSimulator::ComputeSemiPepNumAtEachMassBin() Filter should not be null!\n"
         "\t  at CDigestSimulator::ComputeSemiPepNumAtEachMassBin() \n"},
        // WWWWK weighs about 872 Da: bin (872 - 400) * 100000 >> 20 = 45, past a 4-entry vector;
        // non-specific meets WWWW (744 Da, bin 32) first.
        {[&] { m_sim.ComputePepNumAtEachMassBin("WWWWK", kTrypsin, m_calc, true, 3, &f, vCount, 20); },
         "\t  at CDigestSimulator::ComputePepNumAtEachMassBin() Mass bin out of range!\n"
         "\t\t  tBin = 45\n\t\t  vtCounts.size() = 4\n"
         "\t  at CDigestSimulator::ComputePepNumAtEachMassBin() \n"},
        {[&] { m_sim.ComputeNoneEnzymeAtEachMassBin("WWWWK", m_calc, true, 3, &f, vCount, 20); },
         "\t  at CDigestSimulator::ComputeNoneEnzymeAtEachMassBin() Mass bin out of range!\n"
         "\t\t  tBin = 32\n\t\t  vtCounts.size() = 4\n"
         "\t  at CDigestSimulator::ComputeNoneEnzymeAtEachMassBin() \n\t\t  strProteinSQ = WWWWK\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CatchFailure(c.fn).strWhat, c.strText);
    // The vector is shared by the counting cases, so unchanged zeros show that the bin is checked
    // before anything is counted.
    EXPECT_EQ(vCount, std::vector<uint32_t>(4, 0));
}
