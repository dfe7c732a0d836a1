// Both mass-to-peptide readers on the fixture index with one ".mass2pep.idx"
// or ".mass2pep.dat" file replaced by the input (selector in Selectors.h).
// Each window must fail or give exactly the undamaged index's answer, and an
// answer must hold up against the peptide records themselves: identifiers
// below the count, each the first of its mass, its mass inside the window.
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/common/MassUnit.h>
#include "FuzzSupport.h"
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include <peptideindex/read/MetaReader.h>
#include "Selectors.h"

#include <cmath>
#include <fstream>
#include <iterator>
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
        const double dfUnit = proteomics_sdk::MASS_MULTIPLIER;
        v.push_back({item.tMinMass / dfUnit, item.tMaxMass / dfUnit});
        v.push_back({(item.tMinMass + item.tMaxMass) / (2 * dfUnit), item.tMaxMass / dfUnit + 0.5});
    }
    return v;
}

using CAnswers = std::vector<std::vector<uint32_t>>;
const std::vector<uint32_t> FAILED = {UINT32_MAX};

// The stored masses of every record, in identifier order, from the fixture.
const std::vector<uint32_t> &RecordMasses()
{
    static const std::vector<uint32_t> vt = [] {
        std::vector<uint32_t> v;
        for (size_t d = 0; d < fuzz::DatFiles(fuzz::FixtureDir() + "ex/"); ++d) {
            std::ifstream in(fuzz::FixtureDir() + "ex/" + PeptideIndex::PrefixedRangeFileName(fuzz::SEED_STEM, d, PeptideIndex::ERangeFile::PepEx),
                             std::ios::binary);
            const std::string str((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (size_t i = 0; i + 19 <= str.size(); i += 19)
                v.push_back(uint32_t(uint8_t(str[i])) | uint32_t(uint8_t(str[i + 1])) << 8 |
                            uint32_t(uint8_t(str[i + 2])) << 16 | uint32_t(uint8_t(str[i + 3])) << 24);
        }
        return v;
    }();
    return vt;
}

// What the records say of an answer: ascending identifiers below the count,
// each the first of its mass, inside the window (in index units, truncated).
void CheckAgainstRecords(const CWindow &w, const std::vector<uint32_t> &vtID)
{
    const std::vector<uint32_t> &vtMass = RecordMasses();
    for (size_t i = 0; i < vtID.size(); ++i) {
        if (i > 0 && vtID[i] <= vtID[i - 1])
            fuzz::WrongAnswer("identifiers of a window do not ascend");
        if (vtID[i] >= vtMass.size())
            fuzz::WrongAnswer("an identifier beyond the index");
        const uint32_t tMass = vtMass[vtID[i]];
        if (vtID[i] > 0 && vtMass[vtID[i] - 1] == tMass)
            fuzz::WrongAnswer("an identifier that is not the first of its mass");
        if (tMass < std::trunc(w.dfMin * proteomics_sdk::MASS_MULTIPLIER) ||
            tMass > std::trunc(w.dfMax * proteomics_sdk::MASS_MULTIPLIER))
            fuzz::WrongAnswer("an identifier whose mass lies outside the window");
    }
}

// Outcome of each window: FAILED for a failure, else the identifiers.
CAnswers Run(PeptideIndex::Mass2pepIndexReaderType eType)
{
    static const std::vector<CWindow> vWindows = Windows();
    std::unique_ptr<CMass2PepIndexReader> pReader(PeptideIndex::CMass2PepFactory().GetReader(eType));
    try {
        pReader->Open(IndexDir(), fuzz::SEED_META);
    } catch (const std::runtime_error &) {
        return CAnswers(vWindows.size(), FAILED);
    }
    CAnswers vOut;
    for (const CWindow &w : vWindows) {
        std::vector<uint32_t> vtID = {7};
        try {
            pReader->GetPepIDByMass(w.dfMin, w.dfMax, vtID);
        } catch (const std::runtime_error &) {
            vOut.push_back(FAILED);
            continue;
        }
        if (fuzz::CheckAnswers())
            CheckAgainstRecords(w, vtID);
        vOut.push_back(vtID);
    }
    pReader->Close();
    return vOut;
}

// Each window failed or answered as the undamaged index does.
void CheckDifferential(const CAnswers &vExpected, const CAnswers &vGot)
{
    for (size_t i = 0; i < vGot.size(); ++i)
        if (vGot[i] != FAILED && vGot[i] != vExpected[i])
            fuzz::WrongAnswer("a damaged pair answered a window differently from the undamaged index");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    if (tSize == 0)
        return 0;
    static const size_t tDats = fuzz::DatFiles(IndexDir());
    static const CAnswers vExpected = [] {
        const CAnswers v = Run(PeptideIndex::Mass2pep_Reader_Map);
        for (const auto &vt : v)
            if (vt == FAILED)
                fuzz::WrongAnswer("the undamaged fixture index fails a window");
        return v;
    }();
    static std::string s_strReplaced;
    if (!s_strReplaced.empty())
        fuzz::CopyFile(fuzz::FixtureDir() + "ex/" + s_strReplaced, IndexDir() + s_strReplaced);
    s_strReplaced = fuzz::CMass2PepSelector::Decode(pData[0], tDats).FileName();
    fuzz::WriteFile(IndexDir() + s_strReplaced, pData + 1, tSize - 1);
    const CAnswers vDisk = Run(PeptideIndex::Mass2pep_Reader_Disk);
    const CAnswers vMap = Run(PeptideIndex::Mass2pep_Reader_Map);
    if (fuzz::CheckAnswers()) {
        CheckDifferential(vExpected, vDisk);
        CheckDifferential(vExpected, vMap);
        if (vDisk != vMap)
            fuzz::WrongAnswer("the disk and the mapped reader answer differently");
    }
    return 0;
}
