// modsearch_bench: modified forms answered from an unmodified index.
//
//   modsearch_bench WORKDIR METANAME [--windows N] [--only disk|mmap]
//
// With Oxidation@M and Phospho@STY (at most 3 variable), each reader kind is
// timed on: 1,000 windows of +-20 ppm around 1500 Da (centres spread over
// 1499.5-1500.5 Da so no two are alike), all isoforms; then N (default
// 10,000) +-20 ppm windows around precursor masses drawn from the index's own
// modified masses (a random peptide with a random admissible count of each
// modification). Memory: peak resident size after opening the readers and one
// unmodified lookup, and after the modified windows, beside what the largest
// answer holds. Last, what an expanding indexer would store for the same set:
// every modified form of every peptide, counted from its residues.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <peptideindex/common/MassUnit.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/modsearch/ModSearch.h>
#include <peptideindex/read/PeptideReaderFactory.h>

using namespace PeptideIndex;

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// VmHWM or VmRSS of this process, in MB.
double StatusMB(const char *szKey)
{
    std::ifstream in("/proc/self/status");
    std::string strLine;
    while (std::getline(in, strLine))
        if (strLine.rfind(szKey, 0) == 0)
            return std::atof(strLine.c_str() + std::string(szKey).size()) / 1024.0;
    return 0;
}

size_t AnswerBytes(const ModSearch::CModAnswer &ans)
{
    size_t t = ans.vForms.capacity() * sizeof(ModSearch::CModForm);
    for (const ModSearch::CModForm &f : ans.vForms)
        t += f.vMods.capacity() * sizeof(ModSearch::CPlacedMod) + (f.strSQ.capacity() > 15 ? f.strSQ.capacity() : 0);
    return t;
}

uint64_t Choose(uint64_t n, uint64_t k)
{
    if (k > n)
        return 0;
    uint64_t r = 1;
    for (uint64_t i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

void Window(ModSearch::CModSearch &search, double lfCentre, ModSearch::CModAnswer &ans)
{
    uint64_t tLow = 0, tHigh = 0;
    ModSearch::CModSearch::DaltonWindow(lfCentre * (1 - 20e-6), lfCentre * (1 + 20e-6), tLow, tHigh);
    search.Find(tLow, tHigh, ans);
}

void Run(const std::string &strDir, const std::string &strMeta, bool bMap, uint32_t tWindows)
{
    std::printf("== %s reader\n", bMap ? "memory-mapped" : "disk");
    std::unique_ptr<CRandomPeptideReader> pReader(CPeptideRandomReaderFactory().GetPeptideReader(
        bMap ? Peptide_FileType_Index_Map : Peptide_FileType_Index_Disk));
    pReader->Open(strDir, strMeta, false, ProteinIndex::Protein_Random_Index_Memory, false);
    auto &base = dynamic_cast<CPeptideDatReaderBase &>(*pReader);
    pReader->GetIDByMass(1500); // the readers' own memory: mass sample, kept masses
    const double lfOpenMB = StatusMB("VmHWM:");
    ModSearch::CModSet set;
    set.AddList("Oxidation@M Phospho@STY", ModSearch::EModKind::Variable);
    set.SetMaxMods(3);
    ModSearch::CModSearch search(base, nullptr, set);
    ModSearch::CModAnswer ans;
    size_t tMaxAnswer = 0;

    std::mt19937 rng(1500);
    std::uniform_real_distribution<double> spread(-0.5, 0.5);
    uint64_t tForms = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        Window(search, 1500.0 + spread(rng), ans);
        tForms += ans.vForms.size();
        tMaxAnswer = std::max(tMaxAnswer, AnswerBytes(ans));
    }
    const double lf1500 = Seconds(t0);
    std::printf("1,000 windows of +-20 ppm at 1500 Da: %.3f ms average, %.1f forms a window (%u combinations)\n",
                lf1500 * 1000 / 1000, tForms / 1000.0, static_cast<unsigned>(search.CombinationCount()));

    // Precursors from the index's own modified masses.
    const uint32_t tNum = base.GetMetaHead().tUniquePepSQNum;
    std::uniform_int_distribution<uint32_t> pick(0, tNum - 1);
    std::vector<double> vPrecursor;
    _PEP_SQ_EX st;
    while (vPrecursor.size() < tWindows) {
        if (!pReader->GetByID(st, pick(rng)))
            continue;
        int nM = 0, nSTY = 0;
        for (char c : st.strSQ) {
            nM += c == 'M';
            nSTY += c == 'S' || c == 'T' || c == 'Y';
        }
        const int a = std::uniform_int_distribution<int>(0, std::min(nM, 3))(rng);
        const int b = std::uniform_int_distribution<int>(0, std::min(nSTY, 3 - a))(rng);
        vPrecursor.push_back(st.dfMass + (a * set.DeltaUnits(0, true) + b * set.DeltaUnits(1, true)) / double(proteomics_sdk::MASS_MULTIPLIER));
    }
    tForms = 0;
    uint64_t tFound = 0;
    t0 = std::chrono::steady_clock::now();
    for (double lf : vPrecursor) {
        Window(search, lf, ans);
        tForms += ans.vForms.size();
        tFound += !ans.vForms.empty();
        tMaxAnswer = std::max(tMaxAnswer, AnswerBytes(ans));
    }
    const double lfList = Seconds(t0);
    std::printf("%u precursor windows of +-20 ppm: %.2f s, %.0f windows/s, %.3f ms average, %.1f forms a window, "
                "%llu with forms\n",
                tWindows, lfList, tWindows / lfList, lfList * 1000 / tWindows, double(tForms) / tWindows,
                static_cast<unsigned long long>(tFound));
    std::printf("memory: peak %.1f MB after opening and one lookup, %.1f MB after the windows; largest answer "
                "%.2f MB\n",
                lfOpenMB, StatusMB("VmHWM:"), tMaxAnswer / 1048576.0);
    pReader->Close();
}

// What an expanding indexer stores: every form with at most 3 of Oxidation@M and Phospho@STY.
void Expanded(const std::string &strDir, const std::string &strMeta)
{
    std::unique_ptr<CRandomPeptideReader> pReader(
        CPeptideRandomReaderFactory().GetPeptideReader(Peptide_FileType_Index_Map));
    pReader->Open(strDir, strMeta, false, ProteinIndex::Protein_Random_Index_Memory, false);
    auto &base = dynamic_cast<CPeptideDatReaderBase &>(*pReader);
    const uint32_t tNum = base.GetMetaHead().tUniquePepSQNum;
    const double lfMax = base.GetMetaHead().tMaxMass / double(proteomics_sdk::MASS_MULTIPLIER);
    uint64_t tAll = 0, tInWindow = 0;
    _PEP_SQ_EX st;
    auto t0 = std::chrono::steady_clock::now();
    for (uint32_t id = 0; id < tNum; ++id) {
        if (!pReader->GetByID(st, id))
            continue;
        uint64_t nM = 0, nSTY = 0;
        for (char c : st.strSQ) {
            nM += c == 'M';
            nSTY += c == 'S' || c == 'T' || c == 'Y';
        }
        for (uint64_t a = 0; a <= 3; ++a)
            for (uint64_t b = 0; a + b <= 3; ++b) {
                const uint64_t n = Choose(nM, a) * Choose(nSTY, b);
                tAll += n;
                if (st.dfMass + a * 15.994915 + b * 79.966331 <= lfMax)
                    tInWindow += n;
            }
    }
    std::printf("== expanding indexer, same set (counted in %.1f s)\n", Seconds(t0));
    std::printf("%u distinct peptides -> %llu modified forms (%.1f per peptide), %llu of them within the index's "
                "mass window\n",
                tNum, static_cast<unsigned long long>(tAll), double(tAll) / tNum,
                static_cast<unsigned long long>(tInWindow));
    std::printf("at 19 bytes a form (this index's record, no protein lists): %.2f GB stored, against %.1f MB of "
                "unmodified records here\n",
                tAll * 19.0 / 1e9, tNum * 19.0 / 1e6);
    pReader->Close();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: modsearch_bench WORKDIR METANAME [--windows N] [--only disk|mmap]\n");
        return 2;
    }
    std::string strDir = argv[1];
    if (strDir.back() != '/')
        strDir += '/';
    uint32_t tWindows = 10000;
    std::string strOnly;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string strArg = argv[i];
        if (strArg == "--windows")
            tWindows = static_cast<uint32_t>(std::atoi(argv[i + 1]));
        else if (strArg == "--only")
            strOnly = argv[i + 1];
    }
    if (strOnly != "mmap")
        Run(strDir, argv[2], false, tWindows);
    if (strOnly != "disk")
        Run(strDir, argv[2], true, tWindows);
    if (strOnly.empty())
        Expanded(strDir, argv[2]);
    return 0;
}
