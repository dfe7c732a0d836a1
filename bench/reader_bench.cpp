// reader_bench: speed of the peptide index readers on a real index.
//
//   reader_bench WORKDIR METANAME [--build DBNAME] [--ops N] [--only disk|mmap]
//
// --build first writes the Trypsin index (monoisotopic, up to 3 missed
// cleavages, 4-100 residues, 400-10000 Da) of WORKDIR/DBNAME(.fasta) with the
// main builder; METANAME is then DBNAME.Trypsin.mono.meta. Each reader kind
// is timed on: random GetByID(_PEP_SQ_EX&) with sequence fetch, a sequential
// GetNext(_PEP_SQ_EX&) pass over the whole index, and GetIDByMass on random
// whole-dalton masses across the filter window.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <peptideindex/read/DiskpeptideDatReader.h>
#include <peptideindex/read/MMapPeptideDatReader.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/chemistry/PepFilter.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>

using namespace PeptideIndex;

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU seconds of this process so far (user + system): the steadier figure on a shared machine.
double CpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void Build(const std::string &strWorkDir, const std::string &strDBName)
{
    CPepFilter filter;
    filter.SetMaxMissedClvg(3);
    filter.SetMinPepLength(4);
    filter.SetMaxPepLength(100);
    filter.SetMinPepMass(400.0);
    filter.SetMaxPepMass(10000.0);
    CPeptide2ProDatCreater creater;
    creater.SetEnzyme(proteomics_sdk::CEnzyme("Trypsin", "KR", "P", false));
    creater.SetFilter(&filter);
    creater.SetCleaveWay(0);
    // The builder reports its steps on stdout; keep the bench output readable.
    std::cout.flush();
    std::fflush(stdout);
    const int nSaved = dup(STDOUT_FILENO);
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    auto t0 = std::chrono::steady_clock::now();
    creater.Load(strWorkDir.c_str(), strDBName.c_str(), "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
    creater.WritePepMassIndexs(0, 0);
    std::fflush(stdout);
    dup2(nSaved, STDOUT_FILENO);
    close(nSaved);
    std::printf("built index in %.1f s: %u distinct peptides in %u dat file(s)\n", Seconds(t0),
                creater.GetMetaCreater().GetMetaHead().tUniquePepSQNum,
                static_cast<unsigned>(creater.GetMetaCreater().GetMetaHead().tIdxNum));
}

std::unique_ptr<CPeptideDatReaderBase> Open(bool bMap, const std::string &strWorkDir, const std::string &strMeta)
{
    std::unique_ptr<CPeptideDatReaderBase> p;
    if (bMap)
        p = std::make_unique<CMMapPeptideDatReader>();
    else
        p = std::make_unique<CDiskPeptideDatReader>();
    p->Open(strWorkDir, strMeta, false, ProteinIndex::Protein_Random_Index_Memory, false);
    return p;
}

void Run(bool bMap, const std::string &strWorkDir, const std::string &strMeta, size_t tOps)
{
    const char *szKind = bMap ? "mmap" : "disk";
    auto pReader = Open(bMap, strWorkDir, strMeta);
    CMetaReader meta;
    meta.Load(strWorkDir, strMeta);
    const uint32_t tNum = meta.GetMetaHead().tUniquePepSQNum;
    if (tNum == 0)
        return;
    std::mt19937 rng(12345);
    std::vector<uint32_t> vtIDs(tOps);
    for (uint32_t &t : vtIDs)
        t = rng() % tNum;
    std::vector<uint32_t> vtMasses(tOps);
    for (uint32_t &t : vtMasses)
        t = 400 + rng() % 9601;

    size_t tSum = 0;
    _PEP_SQ_EX st;
    auto t0 = std::chrono::steady_clock::now();
    double lfCpu0 = CpuSeconds();
    for (uint32_t id : vtIDs) {
        pReader->GetByID(st, id);
        tSum += st.strSQ.size();
    }
    const double lfRandom = Seconds(t0);
    const double lfRandomCpu = CpuSeconds() - lfCpu0;

    auto pSeq = Open(bMap, strWorkDir, strMeta);
    t0 = std::chrono::steady_clock::now();
    uint32_t tSeq = 0;
    while (pSeq->GetCurrentID() < tNum && pSeq->GetNext(st)) {
        tSum += st.strSQ.size();
        ++tSeq;
    }
    const double lfSeq = Seconds(t0);

    t0 = std::chrono::steady_clock::now();
    lfCpu0 = CpuSeconds();
    for (uint32_t m : vtMasses)
        tSum += pReader->GetIDByMass(m);
    const double lfMass = Seconds(t0);
    const double lfMassCpu = CpuSeconds() - lfCpu0;

    std::printf("%s  GetByID(_PEP_SQ_EX) random: %6.2f M/s   GetNext sequential: %6.2f M/s (%u peptides)   "
                "GetIDByMass: %6.2f M/s   [checksum %zu]\n",
                szKind, tOps / lfRandom / 1e6, tSeq / lfSeq / 1e6, tSeq, tOps / lfMass / 1e6, tSum);
    std::printf("%s  per CPU-second: GetByID random %6.2f M/s   GetIDByMass %6.2f M/s\n", szKind,
                tOps / lfRandomCpu / 1e6, tOps / lfMassCpu / 1e6);
    pReader->Close();
    pSeq->Close();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: reader_bench WORKDIR METANAME [--build DBNAME] [--ops N] [--only disk|mmap]\n");
        return 2;
    }
    const std::string strWorkDir = argv[1], strMeta = argv[2];
    size_t tOps = 2000000;
    std::string strOnly;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string strOpt = argv[i];
        if (strOpt == "--build")
            Build(strWorkDir, argv[i + 1]);
        else if (strOpt == "--ops")
            tOps = std::strtoul(argv[i + 1], nullptr, 10);
        else if (strOpt == "--only")
            strOnly = argv[i + 1];
    }
    try {
        for (int nRound = 0; nRound < 2; ++nRound) // the first round also warms the page cache
            for (bool bMap : {false, true})
                if (strOnly.empty() || strOnly == (bMap ? "mmap" : "disk"))
                    Run(bMap, strWorkDir, strMeta, tOps);
    } catch (const std::exception &) {
        return 1; // the readers have written their failure text
    }
    return 0;
}
