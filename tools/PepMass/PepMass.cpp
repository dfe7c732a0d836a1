// PepMass: residue masses of peptide sequences, from the built-in table or an aa.ini.
#include <peptideindex/chemistry/PepCalcFunc.h>
#include <peptideindex/tools/common/ToolInfo.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Weighs peptide sequences given on the command line by adding up residue masses, both as
// floating-point daltons and as integers. The arguments are read completely first, then an
// optional table replaces the built-in one, and its report is checked before any output row is
// printed. A wrong command line or an unusable table therefore ends the run with nothing on
// standard output. After that each sequence stands alone: one with an unknown character is
// reported on standard error and sets exit status 1, while the others are still weighed.
void Usage(std::FILE *out)
{
    std::fprintf(out, "Usage: PepMass [--aa FILE] SEQUENCE...   (or --help, --version)\n"
                      "Prints the monoisotopic and average residue masses (no water, no proton) of each\n"
                      "sequence, in daltons and as integers of 1e-5 Da. Without --aa the built-in table is used.\n"
                      "Lowercase letters are read as uppercase; a character that is not a residue of the table\n"
                      "(a digit, '*', 'U' of the built-in table) is an error.\n"
                      "Exit status: 0 weighed, 1 a sequence could not be weighed, 2 usage error or a table with\n"
                      "a mass no residue has (below 0 or above 5000 Da).\n");
}

// The first character of strSeq that the table cannot weigh, or npos.
size_t FirstUnknownResidue(const PeptideIndex::CPepCalcFunc &calc, const std::string &strSeq)
{
    for (size_t i = 0; i < strSeq.size(); ++i) {
        const char c = strSeq[i];
        // The range test comes first, so the table is never asked about a character outside A to
        // Z. A letter counts as unknown only if both of its masses are exactly zero; one nonzero
        // mass is enough to accept it.
        if (c < 'A' || c > 'Z' || (calc.GetfAAMass(c, true) == 0.0 && calc.GetfAAMass(c, false) == 0.0))
            return i;
    }
    return std::string::npos;
}

} // namespace

int main(int argc, char **argv)
{
    std::string strAA;
    std::vector<std::string> vSeq;
    // Arguments take effect from left to right: --help or --version ends the run at once, even
    // after sequences, while an earlier mistake is reported before either is reached.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            Usage(stdout);
            return 0;
        } else if (!std::strcmp(argv[i], "--version")) {
            suitetools::PrintVersion("PepMass");
            return 0;
        } else if (!std::strcmp(argv[i], "--aa")) {
            // The next argument is taken as the file name whatever it looks like, even with a
            // leading dash. If --aa is given twice, the last file is used.
            if (++i == argc) {
                std::fprintf(stderr, "PepMass: --aa needs a FILE\n");
                Usage(stderr);
                return 2;
            }
            strAA = argv[i];
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "PepMass: unknown option %s\n", argv[i]);
            Usage(stderr);
            return 2;
        } else if (!*argv[i]) {
            // An empty argument (PepMass '') would print a row of zeros as if weighed.
            std::fprintf(stderr, "PepMass: an empty sequence cannot be weighed; give residue letters, e.g. "
                                 "PepMass PEPTIDE\n");
            return 2;
        } else {
            vSeq.push_back(argv[i]);
        }
    }
    if (vSeq.empty()) {
        Usage(stderr);
        return 2;
    }
    PeptideIndex::CPepCalcFunc calc;
    try {
        if (!strAA.empty()) {
            calc.SetAAPath(strAA);
            calc.SetMapAA();
        }
    } catch (const std::exception &e) {
        // The table reader throws without writing: without this the user sees nothing.
        std::fprintf(stderr, "PepMass: cannot read the amino-acid table %s\n%s", strAA.c_str(), e.what());
        return 1;
    }
    if (!strAA.empty()) {
        // The table reader falls back silently; a user must hear about it.
        const PeptideIndex::CAATableReport &report = calc.GetAAReport();
        // Lines that were passed over are named even when the run goes on, and before the check
        // for an empty table, because they may explain why no entry was found.
        for (const std::string &str : report.vstrUnused)
            std::fprintf(stderr, "PepMass: %s: %s\n", strAA.c_str(), str.c_str());
        if (report.tEntries == 0) {
            std::fprintf(stderr, "PepMass: no residue entry could be read from %s (not an aa.ini with an [aa] "
                                 "section and nameN keys?)\n", strAA.c_str());
            return 2;
        }
        for (const std::string &str : report.vstrProblems)
            std::fprintf(stderr, "PepMass: %s: %s\n", strAA.c_str(), str.c_str());
        // Such a mass would weigh every sequence wrong (and wrap the integer columns).
        for (const std::string &str : report.vstrRefused)
            std::fprintf(stderr, "PepMass: %s: %s; correct that line\n", strAA.c_str(), str.c_str());
        // Leaves only after the loop above, so a user sees all refused lines in one run.
        if (!report.vstrRefused.empty())
            return 2;
    }
    // Once set to 1 it is never reset, so one bad sequence decides the exit status even if later
    // ones are weighed.
    int nStatus = 0;
    // The column widths repeat those of the row format below; the two must be changed together.
    std::printf("%-32s %16s %12s %16s %12s\n", "sequence", "mono (Da)", "mono (int)", "average (Da)", "avrg (int)");
    for (std::string strSeq : vSeq) {
        // toupper is undefined for negative values, which a plain char can hold for bytes above
        // 127, hence the cast to unsigned char.
        for (char &c : strSeq)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const size_t tBad = FirstUnknownResidue(calc, strSeq);
        if (tBad != std::string::npos) {
            // Positions are counted from 1 for the reader: PEP1 is reported with '1' at position
            // 4. The sequence is shown in its uppercase form.
            std::fprintf(stderr, "PepMass: %s: '%c' at position %zu is not a residue of the table\n", strSeq.c_str(),
                         strSeq[tBad], tBad + 1);
            nStatus = 1;
            continue;
        }
        double lfMono = 0, lfAvrg = 0;
        uint64_t tMono = 0, tAvrg = 0; // 64-bit: long sequences pass 42,949 Da
        for (char c : strSeq) {
            lfMono += calc.GetfAAMass(c, true);
            lfAvrg += calc.GetfAAMass(c, false);
            // The integer columns add the table's own integers rather than converting the
            // floating-point sum, so they may differ from it by the rounding of each residue.
            tMono += calc.GettAAMass(c, true);
            tAvrg += calc.GettAAMass(c, false);
        }
        // The cast makes the argument fit %llu on platforms where uint64_t is a different type.
        std::printf("%-32s %16.6f %12llu %16.6f %12llu\n", strSeq.c_str(), lfMono,
                    static_cast<unsigned long long>(tMono), lfAvrg, static_cast<unsigned long long>(tAvrg));
    }
    return nStatus;
}
