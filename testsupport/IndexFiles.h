/*
 * Rebuilds an index in memory as one vector of peptides per range, in file order. The meta file
 * gives the database name and the ranges; each record gives a position and length that the protein
 * store turns into residues, while the list file is read in step with the records. Mismatches are
 * non-fatal test failures, so reading goes on after one.
 */
#ifndef SUITETEST_INDEXFILES_H
#define SUITETEST_INDEXFILES_H

// A plain reader of the index files the main builder writes: every range's
// distinct peptides with their sequences and protein lists, straight from the
// files, with the file-level invariants (sizes, list offsets) checked on the way.
// Needs libCleaveBase.

#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>
#include <peptideindex/testsupport/RecordStreams.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace suitetest {

// One distinct peptide as the index files hold it.
struct CIndexedPep {
    PeptideIndex::_PEP_INFO_EX stRec;
    std::string strSQ;
    std::vector<uint32_t> vtProID;
};

inline std::vector<std::vector<CIndexedPep>> ReadIndex(const std::string &strDir, const std::string &strMetaName,
                                                       PeptideIndex::_META_HEAD *pHead = nullptr)
{
    PeptideIndex::CMetaReader meta;
    meta.Load(strDir, strMetaName);
    if (pHead)
        *pHead = meta.GetMetaHead();
    std::unique_ptr<ProteinIndex::CRandomReader> pStore(
        ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Index_Memory));
    pStore->Open(strDir, meta.GetMetaHead().cDBName);
    // Drops the five characters of ".meta": "db.Trypsin.mono.meta" gives "db.Trypsin.mono", and
    // range 0 then reads "db.Trypsin.mono.0.pep.ex.dat".
    std::string strStem = strMetaName.substr(0, strMetaName.size() - 5);
    std::vector<std::vector<CIndexedPep>> vRanges;
    for (size_t d = 0; d < meta.GetMetaItems().size(); ++d) {
        std::string strBase = strDir + strStem + "." + std::to_string(d);
        std::string strDat = ReadFile(strBase + ".pep.ex.dat");
        std::FILE *fpList = std::fopen((strBase + ".pep2pro.dat").c_str(), "rb");
        EXPECT_TRUE(fpList) << strBase;
        EXPECT_EQ(strDat.size(), 19u * meta.GetMetaItems()[d].tUniquePepSQNum);
        std::vector<CIndexedPep> vPep;
        // Stops before a partial record: 40 bytes give records at 0 and 19, and the size check
        // above reports the odd tail.
        for (size_t k = 0; k + 19 <= strDat.size(); k += 19) {
            CIndexedPep pep;
            PeptideIndex::DecodePepInfoEx(reinterpret_cast<const unsigned char *>(strDat.data()) + k, pep.stRec);
            pStore->ReadPepSQ(pep.strSQ, pep.stRec.tPos, pep.stRec.cLen);
            // Lists lie back to back in record order, a 4-byte count and 4 bytes per protein:
            // after a first list of two proteins the next record must hold offset 12.
            EXPECT_EQ(std::ftell(fpList), static_cast<long>(pep.stRec.tInvertedFilesPos));
            PeptideIndex::_PEP2PRO list;
            // A failed read leaves the list untouched, so the peptide is kept with no proteins.
            EXPECT_TRUE(fpList && ReadPep2Pro(fpList, list));
            pep.vtProID = list.vtProID;
            vPep.push_back(pep);
        }
        if (fpList) {
            EXPECT_EQ(std::fgetc(fpList), EOF) << "protein lists beyond the last peptide";
            std::fclose(fpList);
        }
        vRanges.push_back(vPep);
    }
    meta.CloseFile();
    return vRanges;
}

} // namespace suitetest

#endif
