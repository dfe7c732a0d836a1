// Threads change nothing in an index: counting, generation and sorting on
// several threads give the files one thread gives, on a database made of
// many peptides of equal mass (where a sort's ties would show), and with an
// N-terminal enzyme on proteins that start "MD", where one peptide at one place
// comes both from the protein and from it without its methionine, with other
// missed-cleavage counts.
#include <peptideindex/common/EnzymeTable.h>
#include <peptideindex/testsupport/IndexFiles.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/testsupport/OutputCapture.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace PeptideIndex;

namespace {

// Proteins of shuffled copies of the same tryptic pieces: many equal masses,
// many repeated peptides, in many proteins.
std::vector<std::string> EqualMassProteins(const std::string &strStart = "")
{
    std::mt19937 rng(9);
    const std::vector<std::string> vPieces = {"PEPTIDEK", "EPTPIDEK", "TIDEPEPK", "AAGGLLR", "GALGALR", "LGALGAR"};
    std::vector<std::string> vSQ;
    for (int i = 0; i < 300; ++i) {
        std::string s = strStart;
        for (int k = 0; k < 12; ++k)
            s += vPieces[rng() % vPieces.size()];
        vSQ.push_back(s);
    }
    return vSQ;
}

std::map<std::string, std::string> Build(const suitetest::CScratchDir &dir, unsigned tThreads, uint32_t tWay, int nFlow,
                                         const std::string &strEnzyme, uint32_t tMemory = 64 * 1024,
                                         uint32_t tOutTxt = 0)
{
    suitetest::COutputCapture quiet(suitetest::COutputCapture::EStream::Out);
    CPepFilter filter;
    filter.SetMaxMissedClvg(2);
    CPeptide2ProDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetCleaveWay(tWay);
    creater.SetMaxMemorySize(tMemory); // the default of 64 KB gives several ranges
    creater.SetOutTxt(tOutTxt);
    creater.SetThreads(tThreads);
    proteomics_sdk::CEnzyme enzyme;
    EXPECT_TRUE(proteomics_sdk::FindEnzyme(strEnzyme, enzyme)) << strEnzyme;
    creater.SetEnzyme(enzyme);
    creater.Load(dir.Dir().c_str(), "db", strEnzyme.c_str(), true, ProteinIndex::Protein_Random_Index_Memory);
    creater.WritePepMassIndexs(0, nFlow);
    std::map<std::string, std::string> mapFiles;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Dir())) {
        const std::string strName = entry.path().filename().string();
        if (strName.rfind("db." + strEnzyme, 0) == 0)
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
        const char *szEnzyme;
        const char *szStart;
    };
    for (const Case &c : {Case{"specific, sequence flow", 0, 0, "Trypsin", ""},
                          Case{"specific, tag flow", 0, 1, "Trypsin", ""},
                          Case{"semi-specific, tag flow", 1, 1, "Trypsin", ""},
                          Case{"N-terminal enzyme, sequence flow", 0, 0, "AspN", "MD"},
                          Case{"N-terminal enzyme, tag flow", 0, 1, "AspN", "MD"},
                          Case{"N-terminal enzyme, semi-specific", 1, 1, "AspN", "MD"}}) {
        SCOPED_TRACE(c.szName);
        suitetest::CScratchDir dir(suitetest::CScratchDir::ECwd::Enter);
        dir.WriteFasta("db", EqualMassProteins(c.szStart));
        const auto one = Build(dir, 1, c.tWay, c.nFlow, c.szEnzyme);
        ASSERT_TRUE(one.count("db." + std::string(c.szEnzyme) + ".mono.1.pep.ex.dat")) << "meant to give several ranges";
        for (unsigned tThreads : {2u, 3u})
            EXPECT_TRUE(Build(dir, tThreads, c.tWay, c.nFlow, c.szEnzyme) == one) << tThreads << " threads";
    }
}

// "MDGIHKLLLLDAAAAAK" with AspN: DGIHKLLLL (residues 1-9) is made both as a
// fully cleaved peptide and, from the protein without its methionine, with one
// missed cleavage. Every way of building keeps the fully cleaved record.
TEST(BuilderThreads, MethioninePeptideKeepsItsFewerMissedCleavages)
{
    suitetest::CScratchDir dir(suitetest::CScratchDir::ECwd::Enter);
    std::vector<std::string> vSQ(40, "MDGIHKLLLLDAAAAAK");
    dir.WriteFasta("db", vSQ);
    struct Case {
        const char *szName;
        unsigned tThreads;
        int nFlow;
        uint32_t tMemory, tOutTxt;
    };
    for (const Case &c : {Case{"sequence flow", 1, 0, 1u << 20, 0}, Case{"tag flow", 2, 1, 1u << 20, 0},
                          Case{"with dumps", 1, 0, 1u << 20, 4}, Case{"tag flow, small budget", 1, 1, 4096, 0}}) {
        SCOPED_TRACE(c.szName);
        const auto files = Build(dir, c.tThreads, 0, c.nFlow, "AspN", c.tMemory, c.tOutTxt);
        bool bFound = false;
        for (const auto &kv : files) {
            if (kv.first.find(".pep.ex.dat") == std::string::npos)
                continue;
            for (size_t k = 0; k + PEP_EX_RECORD_SIZE <= kv.second.size(); k += PEP_EX_RECORD_SIZE) {
                _PEP_INFO_EX rec;
                DecodePepInfoEx(reinterpret_cast<const unsigned char *>(kv.second.data()) + k, rec);
                if (rec.cLen == 9 && rec.tProID == 0) {
                    bFound = true;
                    EXPECT_EQ(rec.cMiss, 0);
                }
            }
        }
        EXPECT_TRUE(bFound);
    }
}
