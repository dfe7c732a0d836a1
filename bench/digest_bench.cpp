// Digests every protein of a FASTA file in each mode and prints residues/s and records/s.
//
//   digest_bench FASTA [repeats]
//
// Trypsin, 3 missed cleavages, lengths 4-100, masses 400-10000 Da, then a 10-Da window
// (1000-1010 Da). Each figure is the best of `repeats` runs. The "plain scan" rows use
// a table with one negative mass (for J, absent from the data), which turns off the
// mass-interval search and shows what it saves.

#include <peptideindex/common/MassUnit.h>
#include <peptideindex/digest/DigestSimulator.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace PeptideIndex;
using proteomics_sdk::CEnzyme;

namespace {

// Each '>' line opens a new empty entry and the lines after it are joined onto it, so a sequence
// wrapped over several lines comes back as one string. Header text is dropped, as is anything
// before the first header, and a file that can't be opened gives an empty list.
std::vector<std::string> ReadFasta(const char *szPath)
{
    std::ifstream in(szPath);
    std::vector<std::string> v;
    std::string line;
    while (std::getline(in, line)) {
        // getline strips only the newline, so a file with CRLF endings would otherwise carry a
        // '\r' into the sequence and the residue total.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '>')
            v.emplace_back();
        else if (!v.empty())
            v.back() += line;
    }
    return v;
}

struct Result {
    // Larger than any real run time, so the first run replaces it.
    double lfSec = 1e300;
    size_t tRecords = 0;
};

// fn digests one protein and returns the records it produced (or counted).
// With pvCount, records are the counts one run leaves in it.
Result Time(int nRepeat, const std::vector<std::string> &vPro,
            const std::function<size_t(const std::string &, uint32_t)> &fn, const std::vector<uint32_t> *pvCount = nullptr)
{
    Result r;
    for (int k = 0; k < nRepeat; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        size_t tRecords = 0;
        // The index doubles as the protein id. Proteins go in order from 0, which the counting
        // callbacks rely on to spot the start of a run.
        for (size_t i = 0; i < vPro.size(); ++i)
            tRecords += fn(vPro[i], static_cast<uint32_t>(i));
        double lf = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (lf < r.lfSec)
            r.lfSec = lf;
        // Assigned rather than added, so three repeats over 500 records report 500, not 1500.
        r.tRecords = tRecords;
    }
    // Counting callbacks return 0, so their total is summed here from the counters, after the
    // clock has stopped. The counters must hold the last run alone, which is why those callbacks
    // clear them at protein 0.
    if (pvCount) {
        r.tRecords = 0;
        for (uint32_t c : *pvCount)
            r.tRecords += c;
    }
    return r;
}

void Print(const char *szName, const Result &r, size_t tResidues)
{
    std::printf("%-44s %8.3f s %10.1f M residues/s %12zu records %9.1f M records/s\n", szName, r.lfSec,
                tResidues / r.lfSec / 1e6, r.tRecords, r.tRecords / r.lfSec / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FASTA [repeats]\n", argv[0]);
        return 2;
    }
    const int nRepeat = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::vector<std::string> vPro = ReadFasta(argv[1]);
    size_t tResidues = 0;
    for (const std::string &s : vPro)
        tResidues += s.size();
    std::printf("%zu proteins, %zu residues, best of %d\n", vPro.size(), tResidues, nRepeat);

    const std::string strIni = "/tmp/digest_bench_negative_aa.ini";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path goes to calcScan.
    std::ofstream(strIni) << "[aa]\ntotal=1\nname1=J\nJ=_ _ -1 -1 0\n";
    CPepCalcFunc calc;
    CPepCalcFunc calcScan(strIni);
    const CEnzyme trypsin("Trypsin", "KR", "P", false);
    CDigestSimulator sim;
    // Declared outside the loops so that clear() keeps the capacity: later proteins and repeats
    // reuse it and the timings carry little allocation.
    std::vector<_PEP_INFO_EX> vEx;
    std::vector<_PEP_INFO_EX_TAG> vTag;
    std::vector<uint32_t> vCount;

    for (int w = 0; w < 2; ++w) {
        CPepFilter f;
        if (w == 1) {
            f.SetMinPepMass(1000.0);
            f.SetMaxPepMass(1010.0);
        }
        std::printf("\nmass window %.0f-%.0f Da\n", f.GetMinPepMass(), f.GetMaxPepMass());
        // One counter per 2^20 mass units, matching the 20 passed to the counting calls. The 0.5
        // rounds the width to the nearest unit and the final +1 covers the last, partly filled
        // bin: a width of 3,000,000 units gives 2 + 1 = 3 counters.
        vCount.assign((static_cast<size_t>((f.GetMaxPepMass() - f.GetMinPepMass()) * proteomics_sdk::MASS_MULTIPLIER + 0.5) >> 20) + 1, 0);
        const uint32_t tMiss = 3;

        Print("specific extended (DigestPros2)", Time(nRepeat, vPro, [&](const std::string &s, uint32_t id) {
                  // Cleared per protein, so the size returned is this protein's records alone.
                  vEx.clear();
                  sim.DigestPros2(s, trypsin, calc, true, tMiss, &f, vEx, 0, id, 0);
                  return vEx.size();
              }), tResidues);
        Print("specific tagged (DigestPros2)", Time(nRepeat, vPro, [&](const std::string &s, uint32_t id) {
                  vTag.clear();
                  sim.DigestPros2(s, trypsin, calc, true, tMiss, &f, vTag, 0, id, 0);
                  return vTag.size();
              }), tResidues);
        Print("specific count", Time(nRepeat, vPro, [&](const std::string &s, uint32_t id) {
                  // Protein 0 starts a run, so the counts are zeroed here; without it each repeat
                  // would add to the one before and the record total would grow with the repeats.
                  // The clearing falls inside the timed span.
                  if (id == 0)
                      vCount.assign(vCount.size(), 0);
                  sim.ComputePepNumAtEachMassBin(s, trypsin, calc, true, tMiss, &f, vCount, 20);
                  return size_t(0);
              }, &vCount), tResidues);
        Print("semi extended (SemiDigestPros1)", Time(nRepeat, vPro, [&](const std::string &s, uint32_t id) {
                  vEx.clear();
                  sim.SemiDigestPros1(s, trypsin, calc, true, tMiss, &f, vEx, 0, id, 0);
                  return vEx.size();
              }), tResidues);
        Print("semi tagged (SemiDigestPros1)", Time(nRepeat, vPro, [&](const std::string &s, uint32_t id) {
                  vTag.clear();
                  sim.SemiDigestPros1(s, trypsin, calc, true, tMiss, &f, vTag, 0, id, 0);
                  return vTag.size();
              }), tResidues);
        Print("semi count", Time(nRepeat, vPro, [&](const std::string &s, uint32_t id) {
                  if (id == 0)
                      vCount.assign(vCount.size(), 0);
                  sim.ComputeSemiPepNumAtEachMassBin(s, trypsin, calc, true, tMiss, &f, vCount, 20);
                  return size_t(0);
              }, &vCount), tResidues);
        Print("non-specific tagged (NoneEnzymeDigestPros1)", Time(nRepeat, vPro, [&](const std::string &s, uint32_t id) {
                  vTag.clear();
                  sim.NoneEnzymeDigestPros1(s, calc, true, tMiss, &f, vTag, 0, id, 0);
                  return vTag.size();
              }), tResidues);
        Print("non-specific count", Time(nRepeat, vPro, [&](const std::string &s, uint32_t id) {
                  if (id == 0)
                      vCount.assign(vCount.size(), 0);
                  sim.ComputeNoneEnzymeAtEachMassBin(s, calc, true, tMiss, &f, vCount, 20);
                  return size_t(0);
              }, &vCount), tResidues);
        // Differs from the tagged row above only in calcScan and in running once whatever nRepeat
        // is, so its time is a single run, not a best.
        Print("non-specific tagged, plain scan", Time(1, vPro, [&](const std::string &s, uint32_t id) {
                  vTag.clear();
                  sim.NoneEnzymeDigestPros1(s, calcScan, true, tMiss, &f, vTag, 0, id, 0);
                  return vTag.size();
              }), tResidues);
    }
    return 0;
}
