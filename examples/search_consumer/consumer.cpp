// A search program's first steps against an installed PeptideIndex suite:
// candidate peptides of a precursor mass window, with their proteins.
//
//   consumer INDEX_DIR META_FILE MIN_DA MAX_DA
//
// The mass-to-peptide index gives the first identifier of every mass in the
// window; the peptide reader resolves each identifier (and the rest of its
// run of equal masses) to sequence, mass and protein list.
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: consumer INDEX_DIR META_FILE MIN_DA MAX_DA\n");
        return 2;
    }
    const std::string strDir = argv[1], strMeta = argv[2];
    try {
        std::unique_ptr<PeptideIndex::CMass2PepIndexReader> pMasses(
            PeptideIndex::CMass2PepFactory().GetReader(PeptideIndex::Mass2pep_Reader_Map));
        pMasses->Open(strDir, strMeta);
        std::vector<uint32_t> vtFirst;
        pMasses->GetPepIDByMass(std::atof(argv[3]), std::atof(argv[4]), vtFirst);
        pMasses->Close();

        std::unique_ptr<PeptideIndex::CRandomPeptideReader> pPeptides(
            PeptideIndex::CPeptideRandomReaderFactory().GetPeptideReader(PeptideIndex::Peptide_FileType_Index_Map));
        pPeptides->Open(strDir, strMeta, false, ProteinIndex::Protein_Random_Index_Memory, false);
        PeptideIndex::_PEP_SQ_EX stPep, stFirst;
        for (uint32_t tID : vtFirst) {
            pPeptides->GetByID(stFirst, tID);
            // Every peptide of this mass: the run starting at tID.
            for (uint32_t t = tID; pPeptides->GetByID(stPep, t) && stPep.dfMass == stFirst.dfMass; ++t) {
                std::vector<uint32_t> vtPro;
                pPeptides->GetProIDByPos(stPep.cDatNum, stPep.tInvertedFilesPos, vtPro);
                std::printf("%-12s %12.5f  proteins:", stPep.strSQ.c_str(), stPep.dfMass);
                for (uint32_t tPro : vtPro)
                    std::printf(" %u", tPro);
                std::printf("\n");
            }
        }
        pPeptides->Close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "consumer: %s\n", e.what());
        return 1;
    }
    return 0;
}
