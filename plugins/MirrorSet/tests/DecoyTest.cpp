/*
 * Checks the decoy generators through their factory: which kinds it serves, what a run writes or
 * leaves alone in both records, and that shuffles repeat for a given rand() seed. Generator calls
 * Prepare, so most tests go straight to Run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <peptideindex/plugins/MirrorSet/MirrorSetFactory.h>

using proteomics_sdk::CMirrorSet;
using proteomics_sdk::CMirrorSetFactory;
using proteomics_sdk::CProtein;

namespace {

CProtein MakeProtein(const std::string &strAC, const std::string &strDE, const std::string &strSQ)
{
    CProtein pro;
    pro.m_strAC = strAC;
    pro.m_strDE = strDE;
    pro.m_strSQ = strSQ;
    return pro;
}

std::unique_ptr<CMirrorSet> Generator(ProMirrorSetType eType)
{
    std::unique_ptr<CMirrorSet> p(CMirrorSetFactory().GetProMirrorSet(eType));
    EXPECT_NE(p, nullptr);
    // EXPECT_NE does not stop the function, so the pointer is tested again before use.
    if (p)
        p->Prepare();
    return p;
}

} // namespace

TEST(MirrorSetFactory, ServesReverseAndShuffleOnly)
{
    const CMirrorSetFactory factory;
    for (int nKind : {1, 2, 4, -1})
        EXPECT_EQ(factory.GetProMirrorSet(static_cast<ProMirrorSetType>(nKind)), nullptr) << nKind;
    std::unique_ptr<CMirrorSet> pShuffle(factory.GetProMirrorSet(Decoy_Shuffle));
    ASSERT_NE(pShuffle, nullptr);
    CProtein in = MakeProtein("P1", "D", "MKV"), out;
    pShuffle->Run(in, out);
    EXPECT_EQ(out.m_strAC, "P1");
}

TEST(ProDecoy, ReversesAndPrefixes)
{
    auto pGen = Generator(Decoy_Reverse);
    CProtein in = MakeProtein("P1", "D", "MKV"), out;
    // Run does not write this field, so the value must survive.
    out.m_strOS = "kept";
    pGen->Run(in, out);
    EXPECT_EQ(out.m_strAC, "REVERSE_P1");
    EXPECT_EQ(out.m_strDE, "D");
    EXPECT_EQ(out.m_strSQ, "VKM");
    EXPECT_EQ(in.m_strSQ, "VKM") << "the input is reversed in place";
    EXPECT_EQ(in.m_strAC, "P1");
    EXPECT_EQ(out.m_strOS, "kept");

    // An empty sequence still gets the accession prefix.
    CProtein empty = MakeProtein("P2", "", ""), outEmpty;
    pGen->Run(empty, outEmpty);
    EXPECT_EQ(outEmpty.m_strAC, "REVERSE_P2");
    EXPECT_EQ(outEmpty.m_strSQ, "");
}

TEST(Shuffle, PermutesAndKeepsInput)
{
    auto pGen = Generator(Decoy_Shuffle);
    const std::string strSQ = "MKVLAAGGPEPTIDEWWWYKRRST";
    CProtein in = MakeProtein("P1", "D", strSQ), out = MakeProtein("old", "old", "old");
    out.m_strOS = "kept";
    pGen->Run(in, out);
    EXPECT_EQ(out.m_strAC, "P1");
    EXPECT_EQ(out.m_strDE, "D");
    EXPECT_EQ(out.m_strOS, "kept");
    EXPECT_EQ(in.m_strSQ, strSQ);
    // Equal sorted strings prove the same letters in the same numbers, whatever the order drawn.
    std::string strSorted = strSQ, strDecoy = out.m_strSQ;
    std::sort(strSorted.begin(), strSorted.end());
    std::sort(strDecoy.begin(), strDecoy.end());
    EXPECT_EQ(strDecoy, strSorted);

    for (const char *szSQ : {"", "M"}) {
        CProtein one = MakeProtein("P", "", szSQ), oneOut;
        pGen->Run(one, oneOut);
        EXPECT_EQ(oneOut.m_strSQ, szSQ);
    }
}

TEST(Shuffle, SameSeedSameDecoys)
{
    auto pGen = Generator(Decoy_Shuffle);
    auto fnRun = [&](unsigned nSeed) {
        // Run reseeds from rand() itself, so this one seed settles the whole chain, the second
        // protein's decoy included.
        std::srand(nSeed);
        std::string strAll;
        for (const char *szSQ : {"ACDEFGHIKLMNPQRSTVWY", "MKVLAAGGPEPTIDE"}) {
            CProtein in = MakeProtein("P", "", szSQ), out;
            pGen->Run(in, out);
            strAll += out.m_strSQ + "|";
        }
        return strAll;
    };
    EXPECT_EQ(fnRun(7), fnRun(7));
    // Holds as long as rand() gives different draws for seeds 7 and 8.
    EXPECT_NE(fnRun(7), fnRun(8));
}
