// PepMass: residue masses of peptide sequences, from the built-in table or an aa.ini.
#include "PepCalcFunc.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Usage(std::FILE *out)
{
    std::fprintf(out, "Usage: PepMass [--aa FILE] SEQUENCE...\n"
                      "Prints the monoisotopic and average residue masses (no water, no proton) of each\n"
                      "sequence, in daltons and as integers of 1e-5 Da. Without --aa the built-in table is used.\n");
}

} // namespace

int main(int argc, char **argv)
{
    std::string strAA;
    std::vector<std::string> vSeq;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            Usage(stdout);
            return 0;
        } else if (!std::strcmp(argv[i], "--aa")) {
            if (++i == argc) {
                Usage(stderr);
                return 2;
            }
            strAA = argv[i];
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "PepMass: unknown option %s\n", argv[i]);
            Usage(stderr);
            return 2;
        } else {
            vSeq.push_back(argv[i]);
        }
    }
    if (vSeq.empty()) {
        Usage(stderr);
        return 2;
    }
    try {
        PeptideIndex::CPepCalcFunc calc;
        if (!strAA.empty()) {
            calc.SetAAPath(strAA);
            calc.SetMapAA();
        }
        std::printf("%-32s %16s %12s %16s %12s\n", "sequence", "mono (Da)", "mono (int)", "average (Da)", "avrg (int)");
        for (const std::string &strSeq : vSeq) {
            double lfMono, lfAvrg;
            uint32_t tMono, tAvrg;
            calc.CalcPepMHMass(lfMono, strSeq, true);
            calc.CalcPepMHMass(tMono, strSeq, true);
            calc.CalcPepMHMass(lfAvrg, strSeq, false);
            calc.CalcPepMHMass(tAvrg, strSeq, false);
            std::printf("%-32s %16.6f %12u %16.6f %12u\n", strSeq.c_str(), lfMono, tMono, lfAvrg, tAvrg);
        }
    } catch (const std::exception &) {
        // The failure text has already been written to the error stream.
        return 1;
    }
    return 0;
}
