#ifndef SUITETEST_HANDINDEX_H
#define SUITETEST_HANDINDEX_H

// A small extended index written record by record, so masses, runs of equal
// masses across a dat-file boundary and protein lists are exactly as chosen.
// Needs libCleaveBase.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <peptideindex/common/MassUnit.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/builder/MetaCreater.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>

namespace suitetest {
namespace handindex {

struct CPep {
    uint32_t tMass; // in MASS_MULTIPLIER units
    uint32_t tProID;
    uint32_t tOffset; // of the peptide in its protein
    uint8_t cLen;
    uint8_t cMiss;
    std::vector<uint32_t> vtProIDs;
};

// Eighteen proteins, so a list can name proteins 4, 9 and 17 (each holds
// PEPTIDE: the readers check that a list's proteins hold its peptide).
inline std::vector<std::string> Proteins()
{
    std::vector<std::string> v = {"MKWVTFISLLLLFSSAYSR", "GVFRRDAHKSEVAHRFK", "MKWVTFISLK", "DAHKSEVAHR",
                                  "SAMPLERPEPTIDEK"};
    while (v.size() < 18)
        v.push_back(v.size() == 9 || v.size() == 17 ? "ACDEFGHIKPEPTIDEKLMN" : "ACDEFGHIKLMNPQRSTVWY");
    return v;
}

// Identifiers 0-4 in dat file 0, 5-10 in dat file 1; 2-5 share 700 Da.
inline std::vector<std::vector<CPep>> Dats()
{
    return {
        {{50000000, 1, 0, 4, 0, {1}},          // 0 GVFR
         {60012345, 0, 2, 5, 0, {0, 2}},       // 1 WVTFI, after K
         {70000000, 3, 0, 4, 0, {1, 3}},       // 2 DAHK
         {70000000, 4, 7, 7, 0, {4, 9, 17}},   // 3 PEPTIDE
         {70000000, 2, 0, 2, 1, {2}}},         // 4 MK
        {{70000000, 1, 9, 7, 0, {1}},          // 5 SEVAHRF
         {85050000, 4, 0, 7, 0, {4}},          // 6 SAMPLER
         {100000000, 3, 4, 6, 1, {3}},         // 7 SEVAHR, last residues of its protein
         {100099999, 0, 0, 2, 1, {0, 2}},      // 8 MK, first of its protein
         {100100000, 2, 2, 8, 0, {2}},         // 9 WVTFISLK
         {120000001, 1, 4, 5, 2, {1}}},        // 10 RDAHK
    };
}

// Writes db.fasta, the dat and list files and db.Trypsin.mono.meta into strDir.
inline void Write(const std::string &strDir)
{
    const std::vector<std::string> vProteins = Proteins();
    {
        std::ofstream fa(strDir + "db.fasta");
        for (size_t i = 0; i < vProteins.size(); ++i)
            fa << ">P" << i << " protein " << i << "\n" << vProteins[i] << "\n";
    }
    std::unique_ptr<ProteinIndex::CRandomReader> pSQ(
        ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Default));
    pSQ->Open(strDir, "db");
    std::vector<PeptideIndex::_META_ITEM> vstItems;
    uint32_t tTotal = 0;
    const auto vvDats = Dats();
    for (size_t n = 0; n < vvDats.size(); ++n) {
        std::vector<unsigned char> vcDat, vcList;
        for (const CPep &p : vvDats[n]) {
            PeptideIndex::_PEP_INFO_EX st;
            st.tMass = p.tMass;
            st.tPos = static_cast<uint32_t>(pSQ->GetProteinSQPos(p.tProID) + p.tOffset);
            st.tProID = p.tProID;
            st.tInvertedFilesPos = static_cast<uint32_t>(vcList.size());
            st.cLen = p.cLen;
            st.cMiss = p.cMiss;
            st.cDatNum = static_cast<uint8_t>(n);
            PeptideIndex::AppendPepInfoEx(vcDat, st);
            PeptideIndex::_PEP2PRO stList;
            stList.tProNum = static_cast<uint32_t>(p.vtProIDs.size());
            stList.vtProID = p.vtProIDs;
            PeptideIndex::AppendPep2Pro(vcList, stList);
        }
        const std::string strStem = strDir + "db.Trypsin.mono." + std::to_string(n);
        std::ofstream(strStem + ".pep.ex.dat", std::ios::binary)
            .write(reinterpret_cast<const char *>(vcDat.data()), static_cast<std::streamsize>(vcDat.size()));
        std::ofstream(strStem + ".pep2pro.dat", std::ios::binary)
            .write(reinterpret_cast<const char *>(vcList.data()), static_cast<std::streamsize>(vcList.size()));
        PeptideIndex::_META_ITEM stItem;
        stItem.tPepSQNum = stItem.tUniquePepSQNum = static_cast<uint32_t>(vvDats[n].size());
        // Ranges from the dat files' own masses; the mass-to-peptide readers choose dat files by them.
        stItem.tMinMass = vvDats[n].front().tMass;
        stItem.tMaxMass = vvDats[n].back().tMass;
        vstItems.push_back(stItem);
        tTotal += stItem.tUniquePepSQNum;
    }
    PeptideIndex::CMetaCreater meta;
    meta.Load(strDir, "db", "Trypsin");
    meta.SetMultiplier(proteomics_sdk::MASS_MULTIPLIER);
    meta.SetRPepSQNum(tTotal);
    meta.SetPepSQNum(tTotal);
    meta.SetIdxNum(static_cast<uint8_t>(vstItems.size()));
    meta.SetMono(true);
    meta.SetPep2Pro(true);
    meta.SetMetaItems(vstItems);
    meta.WriteMeta();
}

inline const char *MetaName() { return "db.Trypsin.mono.meta"; }

} // namespace handindex
} // namespace suitetest

#endif
