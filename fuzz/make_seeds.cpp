// Builds the fuzzers' fixture index with the project's own builders and
// writes the index-file seeds from it.
//   fuzz_make_seeds <project folder>
// writes testdata/tiny_index/{ex,pep}/ (a small extended index with its
// mass-to-peptide files, and a peptide-only one, over one tiny database) and
// the seeds of meta_reader, peptide_reader and mass2pep_reader under
// fuzz/corpus/. Both are committed; the regression tests in
// PeptideIndex/read/tests/ReaderDamageFuzzTest.cpp edit the fixture's bytes,
// so a rebuilt fixture that differs needs their offsets checked.
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include <peptideindex/chemistry/PepFilter.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/builder/PeptideDatCreater.h>
#include "Selectors.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Enough peptides (over 32, the readers' mass-sample step) that mass lookups
// sample several identifiers, in a few dat files.
const char *const FASTA = ">P1 first\nMPEPTIDEKSAMPLERGGWK\n>P2 second\nSAMPLEREPTIDEPKAGGGKLLMR\n"
                          ">P3 third\nPEPTIDEKLVNELTEFAKTCVADESHAGCEK\n>P4\nGGWKSAMPLER\n"
                          ">P5 fifth\nMKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGEEHFKGLVLIAFSQYLQQCPFDEHVK\n"
                          ">P6 sixth\nMVHLTPEEKSAVTALWGKVNVDEVGGEALGRLLVVYPWTQRFFESFGDLSTPDAVMGNPK\n";

std::string ReadAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const fs::path &path, const std::string &strData)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << strData;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void BuildExtended(const std::string &strDir)
{
    PeptideIndex::CPepFilter filter;
    filter.SetMaxMissedClvg(1);
    PeptideIndex::CPeptide2ProDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetMaxMemorySize(200); // a few records per range: several dat files
    creater.Load(strDir.c_str(), "tiny", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
    creater.WritePepMassIndexs(0, 0);
    std::unique_ptr<PeptideIndex::CMass2PepIndexWriter> pWriter(
        PeptideIndex::CMass2PepFactory().GetWriter(PeptideIndex::Mass2pep_Writer_Map));
    pWriter->Open(strDir, fuzz::SEED_META);
    pWriter->WriteIndex();
    pWriter->Close();
}

void BuildPeptideOnly(const std::string &strDir)
{
    PeptideIndex::CPepFilter filter;
    PeptideIndex::CPeptideDatCreater creater;
    creater.SetFilter(&filter);
    creater.SetMaxMemorySize(1000);
    if (!creater.Load(strDir.c_str(), "tiny", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory) ||
        !creater.WritePepMassIndexs(1))
        throw std::runtime_error("the peptide-only build failed");
}

// Keeps only what the readers use: the builders' text twins, logs and listings
// go; the source file stays, as its settings switch on the readers' weighing.
void Prune(const fs::path &dir)
{
    for (const auto &entry : fs::directory_iterator(dir)) {
        const std::string strName = entry.path().filename().string();
        auto fnEnds = [&](const std::string &strEnd) {
            return strName.size() > strEnd.size() && strName.compare(strName.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
        };
        const bool bKeep = strName == "tiny.fasta" || fnEnds(PeptideIndex::MetaFileName("")) ||
                           fnEnds(PeptideIndex::SourceFileName(PeptideIndex::MetaFileName(""))) || fnEnds(".dat") || fnEnds(".idx");
        if (!bKeep)
            fs::remove_all(entry.path());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_make_seeds <project folder>\n";
        return 2;
    }
    const fs::path root = fs::absolute(argv[1]);
    const fs::path fixture = root / "testdata" / "tiny_index";
    fs::remove_all(fixture);
    const fs::path ex = fixture / "ex", pep = fixture / "pep";
    try {
        for (const fs::path &dir : {ex, pep})
            WriteAll(dir / "tiny.fasta", FASTA);
        // The builders report on the standard output stream and write logs in the current folder.
        std::streambuf *pOld = std::cout.rdbuf();
        std::ostringstream quiet;
        std::cout.rdbuf(quiet.rdbuf());
        const fs::path cwd = fs::current_path();
        fs::current_path(ex);
        BuildExtended(ex.string() + "/");
        fs::current_path(pep);
        BuildPeptideOnly(pep.string() + "/");
        fs::current_path(cwd);
        std::cout.rdbuf(pOld);
        Prune(ex);
        Prune(pep);

        const fs::path corpus = root / "fuzz" / "corpus";
        for (const char *szTarget : {"meta_reader", "peptide_reader", "mass2pep_reader"})
            fs::remove_all(corpus / szTarget);
        WriteAll(corpus / "meta_reader" / "ex.meta", ReadAll(ex / fuzz::SEED_META));
        WriteAll(corpus / "meta_reader" / "pep.meta", ReadAll(pep / fuzz::SEED_META));
        // Index-file seeds: the selector byte, then the file it replaces.
        const size_t tExDats = fuzz::DatFiles(ex.string() + "/"), tPepDats = fuzz::DatFiles(pep.string() + "/");
        for (size_t d = 0; d < 2; ++d) {
            for (int nFile = 0; nFile < 3; ++nFile) {
                for (bool bPeptideOnly : {false, true}) {
                    fuzz::CPepSelector sel;
                    sel.eFile = static_cast<fuzz::EFile>(nFile);
                    sel.bPeptideOnly = bPeptideOnly;
                    sel.tDat = d;
                    if ((bPeptideOnly && sel.eFile == fuzz::EFile::Lists) || (d > 0 && sel.eFile == fuzz::EFile::Meta))
                        continue;
                    sel.bSQEX = nFile == 1;
                    WriteAll(corpus / "peptide_reader" / (std::string(bPeptideOnly ? "pep-" : "ex-") + sel.FileName()),
                             std::string(1, char(sel.Encode())) + ReadAll((bPeptideOnly ? pep : ex) / sel.FileName()));
                }
            }
            for (bool bDat : {false, true}) {
                fuzz::CMass2PepSelector sel;
                sel.bDat = bDat;
                sel.tDat = d;
                WriteAll(corpus / "mass2pep_reader" / sel.FileName(),
                         std::string(1, char(sel.Encode())) + ReadAll(ex / sel.FileName()));
            }
        }
        std::cout << "fixture: " << tExDats << " extended and " << tPepDats << " peptide-only dat files\n";
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
