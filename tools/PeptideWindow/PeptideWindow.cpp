// PeptideWindow: the peptides of an index inside a mass window, with their proteins,
// read the way a search program reads them.
#include "Mass2PepFactory.h"
#include "MetaReader.h"
#include "PeptideReaderFactory.h"
#include "ProteinRandomReaderFactory.h"
#include "ToolInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Usage(std::FILE *fp)
{
    std::fprintf(fp, "Usage: PeptideWindow [--mmap] [--mass2pep] [--limit N] META_FILE MIN_DA MAX_DA\n"
                     "Lists the peptides of the index described by META_FILE (e.g. DB.Trypsin.mono.meta)\n"
                     "whose residue mass lies in [MIN_DA, MAX_DA], with flanking residues and the\n"
                     "accessions of every protein containing them (at most N lines, default 20).\n"
                     "  --mmap      memory-mapped readers (default: file readers)\n"
                     "  --mass2pep  find the window's masses through the mass-to-peptide index\n"
                     "              (IndexBuild --mass2pep) instead of the peptide index\n");
}

} // namespace

int main(int argc, char **argv)
{
    bool bMap = false, bMass2Pep = false;
    long lLimit = 20;
    std::vector<std::string> vArg;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help")) {
            Usage(stdout);
            return 0;
        } else if (!std::strcmp(argv[i], "--version")) {
            suitetools::PrintVersion("PeptideWindow");
            return 0;
        } else if (!std::strcmp(argv[i], "--mmap")) {
            bMap = true;
        } else if (!std::strcmp(argv[i], "--mass2pep")) {
            bMass2Pep = true;
        } else if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) {
            lLimit = std::strtol(argv[++i], nullptr, 10);
        } else {
            vArg.push_back(argv[i]);
        }
    }
    char *pEnd1 = nullptr, *pEnd2 = nullptr;
    double lfMin = vArg.size() == 3 ? std::strtod(vArg[1].c_str(), &pEnd1) : 0;
    double lfMax = vArg.size() == 3 ? std::strtod(vArg[2].c_str(), &pEnd2) : 0;
    if (vArg.size() != 3 || *pEnd1 || *pEnd2 || !(lfMin >= 0) || !(lfMax >= lfMin) || lfMax > 42949) {
        Usage(stderr);
        return 2;
    }
    std::string strMeta = vArg[0];
    size_t tSlash = strMeta.find_last_of('/');
    std::string strDir = tSlash == std::string::npos ? "./" : strMeta.substr(0, tSlash + 1);
    std::string strName = tSlash == std::string::npos ? strMeta : strMeta.substr(tSlash + 1);
    try {
        std::unique_ptr<PeptideIndex::CRandomPeptideReader> pReader(PeptideIndex::CPeptideRandomReaderFactory().GetPeptideReader(
            bMap ? PeptideIndex::Peptide_FileType_Index_Map : PeptideIndex::Peptide_FileType_Index_Disk));
        pReader->Open(strDir, strName, false, ProteinIndex::Protein_Random_Index_Memory, true);
        PeptideIndex::CMetaReader meta;
        meta.Load(strDir, strName);
        meta.CloseFile();
        std::unique_ptr<ProteinIndex::CRandomReader> pStore(
            ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Index_Memory));
        pStore->Open(strDir, meta.GetMetaHead().cDBName);

        // The window's identifiers, ascending: each of a run of equal masses.
        const uint32_t tNum = meta.GetMetaHead().tUniquePepSQNum;
        std::vector<std::pair<uint32_t, uint32_t>> vRuns; // [first, end) identifiers
        if (bMass2Pep) {
            // The mass-to-peptide index gives the first identifier of each mass;
            // the rest of its run follows in the peptide index.
            std::unique_ptr<PeptideIndex::CMass2PepIndexReader> pMass(PeptideIndex::CMass2PepFactory().GetReader(
                bMap ? PeptideIndex::Mass2pep_Reader_Map : PeptideIndex::Mass2pep_Reader_Disk));
            pMass->Open(strDir, strName);
            std::vector<uint32_t> vtFirst;
            pMass->GetPepIDByMass(lfMin, lfMax, vtFirst);
            pMass->Close();
            for (uint32_t tFirst : vtFirst) {
                PeptideIndex::_PEP_SQ_EX stFirst, st;
                uint32_t tEnd = tFirst;
                if (tFirst < tNum && pReader->GetByID(stFirst, tFirst))
                    for (tEnd = tFirst + 1; tEnd < tNum && pReader->GetByID(st, tEnd) && st.dfMass == stFirst.dfMass;)
                        ++tEnd;
                vRuns.emplace_back(tFirst, tEnd);
            }
        } else {
            // Identifiers ascend with mass: start at the whole dalton below the window.
            uint32_t tID = pReader->GetIDByMass(static_cast<uint32_t>(lfMin));
            while (tID > 0) { // any identifier of an equal-mass run may come back: go to its start
                PeptideIndex::_PEP_SQ_EX st;
                pReader->GetByID(st, tID - 1);
                if (st.dfMass < lfMin)
                    break;
                --tID;
            }
            vRuns.emplace_back(tID, tNum);
        }
        long lShown = 0, lFound = 0;
        PeptideIndex::_PEP_SQ_EX st;
        std::vector<uint32_t> vtPro;
        for (const auto &run : vRuns) {
            for (uint32_t tID = run.first; tID < run.second && pReader->GetByID(st, tID); ++tID) {
                if (st.dfMass < lfMin)
                    continue;
                if (st.dfMass > lfMax)
                    break;
                ++lFound;
                if (lShown >= lLimit)
                    continue;
                vtPro.clear(); // the reader appends
                pReader->GetProIDByPos(st.cDatNum, st.tInvertedFilesPos, vtPro);
                std::string strPro;
                for (size_t i = 0; i < vtPro.size() && i < 5; ++i)
                    strPro += (i ? " " : "") + pStore->GetProteinAC(vtPro[i]);
                if (vtPro.size() > 5)
                    strPro += " (+" + std::to_string(vtPro.size() - 5) + ")";
                std::printf("%10u  %11.5f  %-40s %s\n", tID, st.dfMass, st.strSQ.c_str(), strPro.c_str());
                ++lShown;
            }
        }
        std::printf("%ld peptide(s) in [%.4f, %.4f] Da%s\n", lFound, lfMin, lfMax, lFound > lShown ? " (list cut)" : "");
        pReader->Close();
    } catch (const std::exception &e) {
        // The peptide index libraries have written their text already; the
        // mass-to-peptide readers only throw it.
        if (bMass2Pep) {
            std::fprintf(stderr, "%s", e.what());
            if (std::strstr(e.what(), "Can't open index file!"))
                std::fprintf(stderr, "PeptideWindow: the index has no mass-to-peptide index; build it with "
                                     "IndexBuild --mass2pep\n");
        }
        std::fprintf(stderr, "PeptideWindow: cannot read the window from %s\n", strMeta.c_str());
        return 1;
    }
    return 0;
}
