// Mass-to-peptide index figures on an existing peptide index:
//   mass2pep_bench write DIR META [--listings]   time and memory growth of writing the index
//   mass2pep_bench query DIR META N              N random 1-Da windows per reader, each with
//                                                its own reader (opened and closed), mean time
#include <peptideindex/common/MassUnit.h>
#include <peptideindex/mass_index/MMapMass2PepIndexWriter.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include <peptideindex/read/MetaReader.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>

namespace {

// Seconds from an arbitrary origin, so only the difference between two calls means anything.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Resident set in MB, from /proc.
double RssMB(const char *szField)
{
    // szField includes the colon, as in "VmRSS:". Parsing starts one character past it; stod skips
    // the padding and stops at the unit, so a line reading 20480 kB gives 20.0. A field that isn't
    // found gives -1.
    std::ifstream in("/proc/self/status");
    std::string strLine;
    while (std::getline(in, strLine))
        if (strLine.compare(0, std::strlen(szField), szField) == 0)
            return std::stod(strLine.substr(std::strlen(szField) + 1)) / 1024.0;
    return -1;
}

int Write(const std::string &strDir, const std::string &strMeta, bool bListings)
{
    PeptideIndex::CMMapMass2PepIndexWriter writer;
    writer.SetCounterLines(false);
    writer.SetListings(bListings);
    writer.Open(strDir, strMeta);
    // Taken after Open, so the growth leaves out what opening keeps resident. VmHWM below is the
    // peak of the whole process so far, so a higher peak during Open would count too.
    const double lfBase = RssMB("VmRSS:");
    const double t0 = Now();
    std::fflush(stdout);
    writer.WriteIndex();
    const double t1 = Now();
    std::printf("\nwrite: %.3f s, %u distinct masses, RSS base %.1f MB, peak %.1f MB, growth %.1f MB\n", t1 - t0,
                writer.GetMassNum(), lfBase, RssMB("VmHWM:"), RssMB("VmHWM:") - lfBase);
    return 0;
}

int Query(const std::string &strDir, const std::string &strMeta, int nQueries)
{
    PeptideIndex::CMetaReader meta;
    meta.Load(strDir, strMeta);
    meta.CloseFile();
    const double dfUnit = proteomics_sdk::MASS_MULTIPLIER;
    // The first item's minimum and the last item's maximum stand for the whole index, which holds
    // only if the items are in ascending mass order.
    const double lfLow = meta.GetMetaItems().front().tMinMass / dfUnit, lfHigh = meta.GetMetaItems().back().tMaxMass / dfUnit;
    for (auto eType : {PeptideIndex::Mass2pep_Reader_Disk, PeptideIndex::Mass2pep_Reader_Map}) {
        // Seeded anew for each reader kind, so that both answer the same windows and their times
        // can be compared.
        std::mt19937 rng(5);
        size_t tIDs = 0;
        const double t0 = Now();
        for (int q = 0; q < nQueries; ++q) {
            // Search programs ask around common precursor masses: 500-3000 Da.
            const double lfMin = std::max(lfLow, 500.0) + (std::min(lfHigh, 3000.0) - 500.0) * (rng() / double(rng.max()));
            std::unique_ptr<PeptideIndex::CMass2PepIndexReader> p(PeptideIndex::CMass2PepFactory().GetReader(eType));
            // Opening and closing sit inside the timed loop, so this figure is the cost of a lone
            // query. The second loop below opens its reader before the clock starts.
            p->Open(strDir, strMeta);
            std::vector<uint32_t> vtID;
            p->GetPepIDByMass(lfMin, lfMin + 1.0, vtID);
            p->Close();
            tIDs += vtID.size();
        }
        const double t1 = Now();
        std::printf("query %-6s %d windows of 1 Da: %.4f ms per window (open and close included), %.0f masses per "
                    "window\n",
                    eType == PeptideIndex::Mass2pep_Reader_Map ? "mapped" : "disk", nQueries,
                    (t1 - t0) * 1e3 / nQueries, double(tIDs) / nQueries);
        // The same windows through one open reader, as a search program asks them.
        rng.seed(5);
        std::unique_ptr<PeptideIndex::CMass2PepIndexReader> p(PeptideIndex::CMass2PepFactory().GetReader(eType));
        p->Open(strDir, strMeta);
        const double t2 = Now();
        for (int q = 0; q < nQueries; ++q) {
            // Must stay the same formula as in the loop above, or the reseeded generator would no
            // longer repeat its windows. With an index from 400 to 6000 Da, a draw of 0.5 gives
            // 500 + 2500 * 0.5 = 1750, hence the window 1750-1751.
            const double lfMin = std::max(lfLow, 500.0) + (std::min(lfHigh, 3000.0) - 500.0) * (rng() / double(rng.max()));
            std::vector<uint32_t> vtID;
            p->GetPepIDByMass(lfMin, lfMin + 1.0, vtID);
        }
        const double t3 = Now();
        std::printf("query %-6s %d windows of 1 Da: %.4f ms per window (one open reader)\n",
                    eType == PeptideIndex::Mass2pep_Reader_Map ? "mapped" : "disk", nQueries, (t3 - t2) * 1e3 / nQueries);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The argument after META is optional and anything but --listings there is ignored. Too few
    // arguments for either mode fall through to the usage text and exit code 2.
    if (argc >= 4 && !std::strcmp(argv[1], "write"))
        return Write(argv[2], argv[3], argc > 4 && !std::strcmp(argv[4], "--listings"));
    if (argc >= 5 && !std::strcmp(argv[1], "query"))
        return Query(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: mass2pep_bench write DIR META [--listings] | query DIR META N\n");
    return 2;
}
