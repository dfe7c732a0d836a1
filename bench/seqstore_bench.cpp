// Protein source speed: Open of a FASTA database, and peptide reads.
// Usage: seqstore_bench <work dir> <database name> [repeats]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>

using namespace ProteinIndex;
using Clock = std::chrono::steady_clock;

// The steady clock never steps back, so an interval cannot come out negative when the system time
// is adjusted.
static double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <work dir> <database name> [repeats]\n", argv[0]);
        return 2;
    }
    const int nRepeat = argc > 3 ? std::atoi(argv[3]) : 5;
    CProteinRandomReaderFactory factory;
    double dfBest = 1e9, dfTotal = 0;
    std::unique_ptr<CRandomReader> pReader;
    for (int i = 0; i < nRepeat; ++i) {
        // Each run opens a fresh reader. The previous one is destroyed here, before the clock
        // starts, and the last one stays open for the reads below.
        pReader.reset(factory.GetRandomSQReader(Protein_Random_Default));
        auto t0 = Clock::now();
        pReader->Open(argv[1], argv[2]);
        double dfSec = Seconds(t0);
        dfBest = std::min(dfBest, dfSec);
        dfTotal += dfSec;
    }
    const size_t tProNum = pReader->GetProteinNum();
    size_t tResidues = 0;
    std::vector<std::pair<size_t, unsigned char>> vPep;
    // The fixed seed makes runs over the same database draw the same offsets and lengths.
    std::mt19937 rng(7);
    for (size_t i = 0; i < tProNum; ++i) {
        std::string strSQ;
        pReader->ReadProteinSQ(strSQ, i);
        tResidues += strSQ.size();
        // Sequences of 30 residues or fewer give no samples, which also keeps the modulus above
        // zero. For 100 residues the offset is 0 to 69 and the length 6 to 29, so a read ends by
        // 98, inside its protein.
        for (int k = 0; k < 50 && strSQ.size() > 30; ++k) {
            size_t tOff = rng() % (strSQ.size() - 30);
            vPep.emplace_back(pReader->GetProteinSQPos(i) + tOff, static_cast<unsigned char>(6 + rng() % 24));
        }
    }
    std::printf("proteins %zu, residues %zu\n", tProNum, tResidues);
    std::printf("Open: best %.4f s, mean %.4f s over %d runs\n", dfBest, dfTotal / nRepeat, nRepeat);

    std::string strSQ;
    // Summed over both timed loops and printed at the end, so the reads have a used result.
    size_t tSum = 0;
    auto t0 = Clock::now();
    for (const auto &p : vPep) {
        pReader->ReadPepSQ(strSQ, p.first, p.second);
        tSum += strSQ.size();
    }
    double dfRead = Seconds(t0);
    t0 = Clock::now();
    // Same pairs in the same order as the first loop, so the two ns/read figures cover equal work.
    for (const auto &p : vPep) {
        pReader->ReadPepSQEX(strSQ, p.first, p.second);
        tSum += strSQ.size();
    }
    double dfReadEx = Seconds(t0);
    std::printf("ReadPepSQ: %zu reads in %.4f s (%.1f ns/read)\n", vPep.size(), dfRead, 1e9 * dfRead / vPep.size());
    std::printf("ReadPepSQEX: %zu reads in %.4f s (%.1f ns/read) [%zu]\n", vPep.size(), dfReadEx,
                1e9 * dfReadEx / vPep.size(), tSum);
    return 0;
}
