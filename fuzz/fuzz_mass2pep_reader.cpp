// Both mass-to-peptide readers on the fixture index with one ".mass2pep.idx"
// or ".mass2pep.dat" file replaced by the input (selector in Selectors.h).
// The readers must agree, and a list they return must ascend strictly.
#include "FuzzSupport.h"
#include "Mass2PepFactory.h"
#include "MetaReader.h"
#include "Selectors.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

using PeptideIndex::CMass2PepIndexReader;

namespace {

std::string IndexDir()
{
    static const std::string strDir = [] {
        const std::string strTo = fuzz::CScratch::Dir() + "m2p/";
        fuzz::CopyFolder(fuzz::FixtureDir() + "ex/", strTo);
        return strTo;
    }();
    return strDir;
}

struct CWindow {
    double dfMin, dfMax;
};

std::vector<CWindow> Windows()
{
    PeptideIndex::CMetaReader meta;
    meta.Load(IndexDir(), fuzz::SEED_META);
    std::vector<CWindow> v = {{0, 1e7}, {-1, 500}, {800, 1200}, {1000, 1000.5},
                              {std::numeric_limits<double>::quiet_NaN(), 1000}, {2000, 1000}};
    for (const PeptideIndex::_META_ITEM &item : meta.GetMetaItems()) {
        v.push_back({item.tMinMass / 1e5, item.tMaxMass / 1e5});
        v.push_back({(item.tMinMass + item.tMaxMass) / 2e5, item.tMaxMass / 1e5 + 0.5});
    }
    return v;
}

// Outcome of each window: "F" for a failure, else the identifiers.
std::vector<std::vector<uint32_t>> Run(PeptideIndex::Mass2pepIndexReaderType eType)
{
    static const std::vector<CWindow> vWindows = Windows();
    std::unique_ptr<CMass2PepIndexReader> pReader(PeptideIndex::CMass2PepFactory().GetReader(eType));
    pReader->Open(IndexDir(), fuzz::SEED_META);
    std::vector<std::vector<uint32_t>> vOut;
    for (const CWindow &w : vWindows) {
        std::vector<uint32_t> vtID = {7};
        try {
            pReader->GetPepIDByMass(w.dfMin, w.dfMax, vtID);
        } catch (const std::runtime_error &) {
            vOut.push_back({UINT32_MAX});
            continue;
        }
        for (size_t i = 1; fuzz::CheckAnswers() && i < vtID.size(); ++i)
            if (vtID[i] <= vtID[i - 1])
                fuzz::WrongAnswer("identifiers of a window do not ascend");
        vOut.push_back(vtID);
    }
    pReader->Close();
    return vOut;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    if (tSize == 0)
        return 0;
    static const size_t tDats = fuzz::DatFiles(IndexDir());
    static std::string s_strReplaced;
    if (!s_strReplaced.empty())
        fuzz::CopyFile(fuzz::FixtureDir() + "ex/" + s_strReplaced, IndexDir() + s_strReplaced);
    s_strReplaced = fuzz::CMass2PepSelector::Decode(pData[0], tDats).FileName();
    fuzz::WriteFile(IndexDir() + s_strReplaced, pData + 1, tSize - 1);
    const auto vDisk = Run(PeptideIndex::Mass2pep_Reader_Disk);
    const auto vMap = Run(PeptideIndex::Mass2pep_Reader_Map);
    if (fuzz::CheckAnswers() && vDisk != vMap)
        fuzz::WrongAnswer("the disk and the mapped reader answer differently");
    return 0;
}
