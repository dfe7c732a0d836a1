#ifndef PEPTIDEINDEX_TESTS_BUILDERTESTUTIL_H
#define PEPTIDEINDEX_TESTS_BUILDERTESTUTIL_H

// Helpers for builder tests: a scratch work directory holding a FASTA file,
// and a plain reader of the index files a build wrote.

#include "IndexRecordIO.h"
#include "MetaReader.h"
#include "ProteinRandomReaderFactory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace buildertest {

// A fresh directory that is also the current directory while it lives,
// since the builders write their step log and dumps there.
class CScratchDir {
public:
    explicit CScratchDir(const std::string &strName)
    {
        m_strDir = ::testing::TempDir() + "builder_" + strName + "_" + std::to_string(getpid()) + "/";
        std::string strCmd = "rm -rf '" + m_strDir + "' && mkdir -p '" + m_strDir + "'";
        EXPECT_EQ(std::system(strCmd.c_str()), 0);
        char buf[4096];
        m_strOldCwd = getcwd(buf, sizeof buf) ? buf : ".";
        EXPECT_EQ(chdir(m_strDir.c_str()), 0);
    }
    ~CScratchDir()
    {
        if (chdir(m_strOldCwd.c_str()) != 0)
            std::perror("chdir");
        std::system(("rm -rf '" + m_strDir + "'").c_str());
    }
    const std::string &Dir() const { return m_strDir; }
    std::string Path(const std::string &strName) const { return m_strDir + strName; }
    void WriteFasta(const std::string &strDBName, const std::vector<std::string> &vSQ) const
    {
        std::ofstream out(Path(strDBName + ".fasta"));
        for (size_t i = 0; i < vSQ.size(); ++i)
            out << ">P" << i << " protein " << i << "\n" << vSQ[i] << "\n";
    }

private:
    std::string m_strDir, m_strOldCwd;
};

inline std::string ReadFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string &strPath) { return access(strPath.c_str(), F_OK) == 0; }

// One distinct peptide as the index files hold it.
struct CIndexedPep {
    PeptideIndex::_PEP_INFO_EX stRec;
    std::string strSQ;
    std::vector<uint32_t> vtProID;
};

// Reads every range of an index written by the main builder, checking the
// file-level invariants (sizes, list offsets) on the way.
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
    std::string strStem = strMetaName.substr(0, strMetaName.size() - 5);
    std::vector<std::vector<CIndexedPep>> vRanges;
    for (size_t d = 0; d < meta.GetMetaItems().size(); ++d) {
        std::string strBase = strDir + strStem + "." + std::to_string(d);
        std::string strDat = ReadFile(strBase + ".pep.ex.dat");
        std::FILE *fpList = std::fopen((strBase + ".pep2pro.dat").c_str(), "rb");
        EXPECT_TRUE(fpList) << strBase;
        EXPECT_EQ(strDat.size(), 19u * meta.GetMetaItems()[d].tUniquePepSQNum);
        std::vector<CIndexedPep> vPep;
        for (size_t k = 0; k + 19 <= strDat.size(); k += 19) {
            CIndexedPep pep;
            PeptideIndex::DecodePepInfoEx(reinterpret_cast<const unsigned char *>(strDat.data()) + k, pep.stRec);
            pStore->ReadPepSQ(pep.strSQ, pep.stRec.tPos, pep.stRec.cLen);
            EXPECT_EQ(std::ftell(fpList), static_cast<long>(pep.stRec.tInvertedFilesPos));
            PeptideIndex::_PEP2PRO list;
            EXPECT_TRUE(fpList && PeptideIndex::ReadPep2Pro(fpList, list));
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

} // namespace buildertest

#endif
