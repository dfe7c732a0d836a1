// window_bench: peptides per second of a mass window read with the C++ reader,
// the figure the Python package's window_arrays is measured against.
//
//   window_bench META_PATH LO HI [REPEATS]
//
// Reads every peptide of [LO, HI] by identifier (GetByID with its sequence) on
// the mapped reader, once without and once with its protein list.
#include <peptideindex/read/PeptideReaderFactory.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace PeptideIndex;

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_bench META_PATH LO HI [REPEATS]\n");
        return 2;
    }
    const std::string strPath = argv[1];
    const size_t tSlash = strPath.find_last_of('/');
    const std::string strDir = tSlash == std::string::npos ? "./" : strPath.substr(0, tSlash + 1);
    const std::string strName = tSlash == std::string::npos ? strPath : strPath.substr(tSlash + 1);
    const double dfLow = std::atof(argv[2]), dfHigh = std::atof(argv[3]);
    const int nRepeats = argc > 4 ? std::atoi(argv[4]) : 5;

    std::unique_ptr<CRandomPeptideReader> pReader(CPeptideRandomReaderFactory().GetPeptideReader(Peptide_FileType_Index_Map));
    pReader->Open(strDir, strName, false, ProteinIndex::Protein_Random_Index_Memory, true);
    _PEP_SQ_EX st;
    uint32_t tFirst = pReader->GetIDByMass(static_cast<uint32_t>(dfLow));
    while (tFirst > 0 && pReader->GetByID(st, tFirst - 1) && st.dfMass >= dfLow)
        --tFirst;
    std::vector<uint32_t> vtPro;
    for (bool bLists : {false, true}) {
        std::vector<double> vdfRate;
        size_t tCount = 0;
        for (int r = 0; r < nRepeats; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            tCount = 0;
            for (uint32_t tID = tFirst; pReader->GetByID(st, tID) && st.dfMass <= dfHigh; ++tID) {
                if (st.dfMass < dfLow)
                    continue;
                if (bLists) {
                    vtPro.clear();
                    pReader->GetProIDByPos(st.cDatNum, st.tInvertedFilesPos, vtPro);
                }
                ++tCount;
            }
            vdfRate.push_back(tCount / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(vdfRate.begin(), vdfRate.end());
        std::printf("C++ GetByID%s: %zu peptides, peptides/s min %.0f median %.0f max %.0f\n",
                    bLists ? " + list" : "", tCount, vdfRate.front(), vdfRate[vdfRate.size() / 2], vdfRate.back());
    }
    pReader->Close();
    return 0;
}
