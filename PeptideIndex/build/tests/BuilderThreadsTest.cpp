// Threads change nothing in an index: counting, generation and sorting on
// several threads give the files one thread gives, on a database made of
// many peptides of equal mass (where a sort's ties would show).
#include "IndexFiles.h"
#include "OutputCapture.h"
#include "Peptide2ProDatCreater.h"
#include "ScratchDir.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace PeptideIndex;

namespace {

// Proteins of shuffled copies of the same tryptic pieces: many equal masses,
// many repeated peptides, in many proteins.
std::vector<std::string> EqualMassProteins()
{
    std::mt19937 rng(9);
    const std::vector<std::string> vPieces = {"PEPTIDEK", "EPTPIDEK", "TIDEPEPK", "AAGGLLR", "GALGALR", "LGALGAR"};
    std::vector<std::string> vSQ;
    for (int i = 0; i < 300; ++i) {
        std::string s;
        for (int k = 0; k < 12; ++k)
            s += vPieces[rng() % vPieces.size()];
        vSQ.push_back(s);
    }
    return vSQ;
}

std::map<std::string, std::string> Build(const suitetest::CScratchDir &dir, unsigned tThreads, uint32_t tWay, int nFlow)
{
    suitetest::COutputCapture quiet(suitetest::COutputCapture::EStream::Out);
    CPepFilter filter;
    filter.SetMaxMissedClvg(2);
    CPeptide2ProDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetCleaveWay(tWay);
    creater.SetMaxMemorySize(64 * 1024); // several ranges
    creater.SetThreads(tThreads);
    creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
    creater.WritePepMassIndexs(0, nFlow);
    std::map<std::string, std::string> mapFiles;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Dir())) {
        const std::string strName = entry.path().filename().string();
        if (strName.rfind("db.Trypsin", 0) == 0)
            mapFiles[strName] = suitetest::ReadFile(entry.path().string());
    }
    return mapFiles;
}

} // namespace

TEST(BuilderThreads, SameFilesOnAnyNumberOfThreads)
{
    struct Case {
        const char *szName;
        uint32_t tWay;
        int nFlow;
    };
    for (const Case &c : {Case{"specific, sequence flow", 0, 0}, Case{"specific, tag flow", 0, 1},
                          Case{"semi-specific, tag flow", 1, 1}}) {
        SCOPED_TRACE(c.szName);
        suitetest::CScratchDir dir(suitetest::CScratchDir::ECwd::Enter);
        dir.WriteFasta("db", EqualMassProteins());
        const auto one = Build(dir, 1, c.tWay, c.nFlow);
        ASSERT_TRUE(one.count("db.Trypsin.mono.1.pep.ex.dat")) << "meant to give several ranges";
        for (unsigned tThreads : {2u, 3u})
            EXPECT_TRUE(Build(dir, tThreads, c.tWay, c.nFlow) == one) << tThreads << " threads";
    }
}
