/*
 * Parses IndexBuild's command line into a CBuildOptions and checks it against the disk.
 * ParseBuildOptions works in two stages: the loop checks each value by itself, and the code after
 * it handles what depends on several options or on files, deriving the index name, resolving the
 * enzyme and choosing the flow. Errors are returned, not thrown: strError gets the text and the
 * result is UsageError. The order of the later steps matters, since the database name can change
 * several times before it is checked.
 */
#include "BuildOptions.h"
#include "ToolInfo.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Parses a whole decimal number that fits 32 bits. A leading '-' is refused up front since
// strtoull would wrap the number. t is written only on success.
bool ParseUnsigned(const char *sz, uint32_t &t)
{
    if (!sz || !*sz || *sz == '-')
        return false;
    char *pEnd = nullptr;
    unsigned long long ull = std::strtoull(sz, &pEnd, 10);
    // *pEnd is non-zero when text is left over, as in "5k", or when no digit was found. On
    // overflow strtoull returns its largest value, which the bound also refuses.
    if (*pEnd || ull > 0xFFFFFFFFull)
        return false;
    t = static_cast<uint32_t>(ull);
    return true;
}

// Refuses leftover text and, through lf == lf, NaN, which would slip through the caller's range
// test because both of its comparisons are false. Infinity passes here and fails that test.
bool ParseDouble(const char *sz, double &lf)
{
    if (!sz || !*sz)
        return false;
    char *pEnd = nullptr;
    lf = std::strtod(sz, &pEnd);
    return !*pEnd && lf == lf;
}

// stat follows links, so a link to a file counts; a directory, a missing file and a path that
// cannot be looked up all give false.
bool IsRegularFile(const std::string &strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The suffix must leave something over: "a.fasta" ends with ".fasta", but a file named just
// ".fasta" does not, so stripping the suffix cannot give an empty name.
bool EndsWith(const std::string &s, const char *szSuffix)
{
    size_t n = std::strlen(szSuffix);
    return s.size() > n && s.compare(s.size() - n, n, szSuffix) == 0;
}

} // namespace

// Tests names that become parts of file names. With '/' refused a name stays in its folder; "."
// and ".." are refused apart because their characters are allowed. c is unsigned since isalnum is
// undefined for negative values.
bool IsSafeName(const std::string &strName)
{
    if (strName.empty() || strName == "." || strName == "..")
        return false;
    for (unsigned char c : strName)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

// The values after the text must match its conversions in order and type: lengths go to %u, masses
// to %g. The limits of each window appear twice, as the allowed range and as the defaults.
void PrintBuildUsage(std::FILE *fp)
{
    using PeptideIndex::CPepFilter;
    std::string strEnzymes;
    for (const std::string &s : proteomics_sdk::EnzymeNames())
        strEnzymes += (strEnzymes.empty() ? "" : ", ") + s;
    std::fprintf(fp,
                 "Usage: IndexBuild [options] DATABASE   (FASTA, .fasta.gz or Swiss-Prot DAT)\n"
                 "Builds the peptide index of a FASTA protein database; the index files are\n"
                 "written beside DATABASE and named after it, the enzyme and the mass kind.\n"
                 "\n"
                 "Digestion:\n"
                 "  --enzyme NAME         %s (default %s)\n"
                 "  --cleave RESIDUES     custom enzyme: cleavage residues (with --enzyme-name)\n"
                 "  --no-cleave RESIDUES  custom enzyme: residues that block a cut when they follow\n"
                 "  --n-term              custom enzyme: cut before the residue (default after)\n"
                 "  --enzyme-name NAME    custom enzyme: its name in the index file names\n"
                 "  --cleave-way WAY      specific (default), semi or non\n"
                 "  --missed N            maximum missed cleavages (default %u)\n"
                 "Filter:\n"
                 "  --min-len N, --max-len N      peptide length, %u..%u (default %u and %u)\n"
                 "  --min-mass DA, --max-mass DA  residue mass, %g..%g (default %g and %g)\n"
                 "  --average             average masses (default monoisotopic)\n"
                 "  --aa FILE             amino-acid table (default: the shipped aa.ini)\n"
                 "  --skip-weightless     leave out peptides holding a residue that weighs 0 in the\n"
                 "                        table (U and J of the shipped one; default: indexed without it)\n"
                 "Build:\n"
                 "  --flow FLOW           sequence (default; exact), tag (faster; needed for non)\n"
                 "                        or one-by-one (lists written one at a time, with Pep2Pro.txt)\n"
                 "  --memory MIB          memory budget for one mass range (default 512, at most 4095)\n"
                 "  --peptide-only        peptides without protein lists (.pep.dat files); always\n"
                 "                        specific, monoisotopic, up to 3 missed cleavages, and without\n"
                 "                        the peptides of proteins whose initiator methionine is removed\n"
                 "  --threads N           threads that count, digest and sort each range (default: the\n"
                 "                        machine's cores; 1: no thread is started); same files for any N\n"
                 "  --mass2pep            also write the mass-to-peptide index (.mass2pep.idx/.dat)\n"
                 "  --name NAME           name this index DATABASE.NAME (e.g. a semi-specific one beside the\n"
                 "                        tryptic one); a link DATABASE.NAME.fasta to the database is made\n"
                 "  --dump N              text dumps in the current directory: 1 NP.txt, 2 RP.txt,\n"
                 "                        3 UnsortRP.txt, 4 all three (with --mass2pep also idx.txt\n"
                 "                        and id.txt, the last range's mass-to-peptide listing)\n"
                 "  --quiet               no progress lines, only the summary\n"
                 "  --verbose             the libraries' own step lines and, on a failure, their whole\n"
                 "                        trace (both always go to the step log Peptide2ProDatCreaterDebug.txt)\n"
                 "  --help, --version\n"
                 "\n"
                 "Exit status: 0 built, 1 the build failed, 2 usage error.\n",
                 strEnzymes.c_str(), proteomics_sdk::DefaultEnzyme().m_strName.c_str(),
                 CPepFilter::DEFAULT_MAX_MISSED_CLVG, CPepFilter::MIN_PEP_LENGTH, CPepFilter::MAX_PEP_LENGTH,
                 CPepFilter::MIN_PEP_LENGTH, CPepFilter::MAX_PEP_LENGTH, CPepFilter::MIN_PEP_MASS,
                 CPepFilter::MAX_PEP_MASS, CPepFilter::MIN_PEP_MASS, CPepFilter::MAX_PEP_MASS);
}

// Returns Run when opt is ready, ExitOk after printing the help or the version, and UsageError
// with strError set. opt is filled while the arguments are read, so it may be half changed unless
// the result is Run. An option such as --memory that is not given leaves the caller's value in
// place.
ParseResult ParseBuildOptions(int argc, char **argv, CBuildOptions &opt, std::string &strError)
{
    // Kept out of opt until the loop ends, because what they mean depends on other options that
    // may come later.
    std::string strEnzymeName, strCleave, strNoCleave, strCustomName, strFlow;
    bool bCustom = false, bNTerm = false, bMissedSet = false;
    std::vector<std::string> vPositional;
    for (int i = 1; i < argc; ++i) {
        std::string strArg = argv[i];
        // Captures i by reference: taking the value also moves the loop past it. A following
        // option is taken as the value too, so "--enzyme --quiet" asks for an enzyme named
        // --quiet.
        auto fnValue = [&](const char *&sz) {
            if (i + 1 >= argc) {
                strError = "option " + strArg + " needs a value";
                return false;
            }
            sz = argv[++i];
            return true;
        };
        // Names the option, the value given and the form it takes.
        auto fnBad = [&](const char *sz, const std::string &strForm) {
            strError = strArg + " must be " + strForm + ", not '" + sz + "'";
            return ParseResult::UsageError;
        };
        auto fnRange = [](double lfMin, double lfMax, const char *szKind) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s from %g to %g", szKind, lfMin, lfMax);
            return std::string(buf);
        };
        const char *sz = nullptr;
        // Acts at once, so later arguments go unchecked and no DATABASE is needed.
        if (strArg == "--help" || strArg == "-h") {
            PrintBuildUsage(stdout);
            return ParseResult::ExitOk;
        } else if (strArg == "--version") {
            suitetools::PrintVersion("IndexBuild");
            return ParseResult::ExitOk;
        } else if (strArg == "--average") {
            opt.bMono = false;
        } else if (strArg == "--n-term") {
            // Each part of a custom enzyme sets bCustom; whether the parts are complete is tested
            // after the loop.
            bNTerm = bCustom = true;
        } else if (strArg == "--peptide-only") {
            opt.bPeptideOnly = true;
        } else if (strArg == "--quiet") {
            opt.bQuiet = true;
        } else if (strArg == "--verbose") {
            opt.bVerbose = true;
        } else if (strArg == "--mass2pep") {
            opt.bMass2Pep = true;
        } else if (strArg == "--skip-weightless") {
            opt.bSkipWeightless = true;
        } else if (strArg.size() > 2 && strArg.compare(0, 2, "--") == 0) {
            // The value is fetched before the name is compared, so the branches below can rely on
            // sz being set.
            if (!fnValue(sz))
                return ParseResult::UsageError;
            if (strArg == "--enzyme") {
                if (!*sz)
                    return fnBad(sz, "an enzyme name (see --help)");
                strEnzymeName = sz;
            } else if (strArg == "--cleave" || strArg == "--no-cleave") {
                // Residues are letters; the store reads sequences as uppercase, so must the enzyme.
                std::string str = sz;
                // Changes the copy only, so the error still quotes the value as typed; "kr" is
                // stored as "KR".
                for (char &c : str) {
                    if (!std::isalpha(static_cast<unsigned char>(c)))
                        return fnBad(sz, "residue letters, e.g. KR");
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                }
                // --no-cleave may be empty: then no residue blocks a cut.
                if (str.empty() && strArg == "--cleave")
                    return fnBad(sz, "residue letters, e.g. KR");
                (strArg == "--cleave" ? strCleave : strNoCleave) = str;
                bCustom = true;
            } else if (strArg == "--enzyme-name") {
                strCustomName = sz;
                bCustom = true;
            } else if (strArg == "--cleave-way") {
                std::string s = sz;
                // These numbers are used again below: --peptide-only requires 0, and 2 is built
                // only by the tag flow.
                if (s == "specific")
                    opt.tCleaveWay = 0;
                else if (s == "semi")
                    opt.tCleaveWay = 1;
                else if (s == "non")
                    opt.tCleaveWay = 2;
                else
                    return fnBad(sz, "specific, semi or non");
            } else if (strArg == "--missed") {
                // Parsed straight into opt, so a value over 127 does land there, but the result is
                // then UsageError.
                if (!ParseUnsigned(sz, opt.tMissed) || opt.tMissed > 127)
                    return fnBad(sz, fnRange(0, 127, "a whole number"));
                // Tells a given --missed from the default, which the --peptide-only check needs to
                // know.
                bMissedSet = true;
            } else if (strArg == "--min-len" || strArg == "--max-len") {
                uint32_t t;
                // t is unset until ParseUnsigned succeeds; the order of the || terms keeps it from
                // being read before that.
                if (!ParseUnsigned(sz, t) || t < PeptideIndex::CPepFilter::MIN_PEP_LENGTH ||
                    t > PeptideIndex::CPepFilter::MAX_PEP_LENGTH)
                    return fnBad(sz, fnRange(PeptideIndex::CPepFilter::MIN_PEP_LENGTH,
                                             PeptideIndex::CPepFilter::MAX_PEP_LENGTH, "a whole number"));
                (strArg == "--min-len" ? opt.tMinLen : opt.tMaxLen) = t;
            } else if (strArg == "--min-mass" || strArg == "--max-mass") {
                double lf;
                if (!ParseDouble(sz, lf) || lf < PeptideIndex::CPepFilter::MIN_PEP_MASS ||
                    lf > PeptideIndex::CPepFilter::MAX_PEP_MASS)
                    return fnBad(sz, fnRange(PeptideIndex::CPepFilter::MIN_PEP_MASS,
                                             PeptideIndex::CPepFilter::MAX_PEP_MASS, "a number of daltons"));
                (strArg == "--min-mass" ? opt.lfMinMass : opt.lfMaxMass) = lf;
            } else if (strArg == "--flow") {
                strFlow = sz;
            } else if (strArg == "--memory") {
                if (!ParseUnsigned(sz, opt.tMemoryMiB) || opt.tMemoryMiB == 0 || opt.tMemoryMiB > 4095)
                    return fnBad(sz, fnRange(1, 4095, "a whole number of MiB"));
            } else if (strArg == "--name") {
                if (!IsSafeName(sz) || !*sz)
                    return fnBad(sz, "a name of letters, digits, '_', '-' and '.'");
                opt.strIndexName = sz;
            } else if (strArg == "--threads") {
                uint32_t t = 0;
                if (!ParseUnsigned(sz, t) || t == 0 || t > 256)
                    return fnBad(sz, fnRange(1, 256, "a whole number"));
                opt.tThreads = t;
            } else if (strArg == "--aa") {
                opt.strAAPath = sz;
            } else if (strArg == "--dump") {
                if (!ParseUnsigned(sz, opt.tDump) || opt.tDump > 4)
                    return fnBad(sz, fnRange(0, 4, "a whole number"));
            } else {
                strError = "unknown option " + strArg;
                return ParseResult::UsageError;
            }
        } else {
            vPositional.push_back(strArg);
        }
    }

    // Arguments with a single dash, such as "-x", were collected as positional and are counted
    // here as well.
    if (vPositional.size() != 1) {
        strError = vPositional.empty() ? "no DATABASE given" : "exactly one DATABASE expected";
        return ParseResult::UsageError;
    }
    opt.strDatabase = vPositional[0];
    if (!IsRegularFile(opt.strDatabase)) {
        strError = "cannot find the database file " + opt.strDatabase;
        return ParseResult::UsageError;
    }
    // Splits the path: "data/human.fasta" gives the work directory "data/" and the file
    // "human.fasta"; without a slash the work directory is "./".
    size_t tSlash = opt.strDatabase.find_last_of('/');
    opt.strWorkDir = tSlash == std::string::npos ? "./" : opt.strDatabase.substr(0, tSlash + 1);
    std::string strFile = tSlash == std::string::npos ? opt.strDatabase : opt.strDatabase.substr(tSlash + 1);
    opt.strDBName = strFile;
    // "human.fasta" and "human.fa" both become "human". Only one suffix is taken off, so
    // "a.fa.fasta" becomes "a.fa".
    for (const char *szExt : {".fasta", ".fa"})
        if (EndsWith(strFile, szExt)) {
            opt.strDBName = strFile.substr(0, strFile.size() - std::strlen(szExt));
            break;
        }
    opt.eKind = DetectDatabaseKind(opt.strDatabase);
    // For the other kinds a FASTA in the work directory stands in for the database, so its name
    // comes from DatabaseStem and replaces the one found above.
    if (opt.eKind != DatabaseKind::Fasta) {
        opt.strDBName = DatabaseStem(strFile);
        opt.strFasta = opt.strWorkDir + opt.strDBName + ".fasta";
        // A file with the bare name would be found before the FASTA. It is an error here, whereas
        // a database that is FASTA already falls back to its full name below.
        if (IsRegularFile(opt.strWorkDir + opt.strDBName)) {
            strError = "a file named " + opt.strDBName + " beside " + strFile +
                       " would be read instead of the FASTA written from it; rename one of them";
            return ParseResult::UsageError;
        }
    }
    // The protein store tries the bare name first; keep the full name when a
    // different file already has the bare one.
    if (opt.eKind == DatabaseKind::Fasta && opt.strDBName != strFile && IsRegularFile(opt.strWorkDir + opt.strDBName))
        opt.strDBName = strFile;
    if (!opt.strIndexName.empty()) {
        // Another index of the same database: its own name, and a link under
        // that name to the database, so the index still finds its proteins.
        opt.strAlias = opt.strDBName + "." + opt.strIndexName + ".fasta";
        // The alias has to be built before this line, which changes the name it starts from. With
        // "human" and --name semi the alias is "human.semi.fasta" and the database name
        // "human.semi".
        opt.strDBName += "." + opt.strIndexName;
    }
    // Done after the last change, so the name is checked in its final form whichever step above
    // produced it.
    if (!IsSafeName(opt.strDBName)) {
        strError = "database name '" + opt.strDBName +
                   "' may only contain letters, digits, '_', '-' and '.'; rename the file";
        return ParseResult::UsageError;
    }

    // With neither a custom enzyme nor --enzyme, opt.enzyme stays as the caller passed it, since
    // an empty name skips the lookup.
    if (bCustom) {
        if (!strEnzymeName.empty()) {
            strError = "--enzyme cannot be combined with a custom enzyme (--cleave ...)";
            return ParseResult::UsageError;
        }
        // Catches a lone --no-cleave, --n-term or --enzyme-name, and a custom name given as empty
        // text.
        if (strCleave.empty() || strCustomName.empty()) {
            strError = "a custom enzyme needs --cleave RESIDUES and --enzyme-name NAME";
            return ParseResult::UsageError;
        }
        opt.enzyme = proteomics_sdk::CEnzyme(strCustomName, strCleave, strNoCleave, bNTerm);
    } else if (!strEnzymeName.empty() && !proteomics_sdk::FindEnzyme(strEnzymeName, opt.enzyme)) {
        strError = "unknown enzyme " + strEnzymeName + " (see --help)";
        return ParseResult::UsageError;
    }
    // Applies to built-in and custom enzymes alike; for a custom one it is the first check on the
    // characters of its name.
    if (!IsSafeName(opt.enzyme.m_strName)) {
        strError = "enzyme name '" + opt.enzyme.m_strName + "' may only contain letters, digits, '_', '-' and '.'";
        return ParseResult::UsageError;
    }
    // The loop checked each bound alone, so only their order is left to test here. Equal bounds
    // pass and select a single length or mass.
    if (opt.lfMinMass > opt.lfMaxMass || opt.tMinLen > opt.tMaxLen) {
        strError = "the minimum of a window exceeds its maximum";
        return ParseResult::UsageError;
    }
    // An empty --aa counts as not given. The default is filled in before the file test, so the
    // shipped table has to exist as well.
    if (opt.strAAPath.empty())
        opt.strAAPath = suitetools::DefaultAAPath();
    if (!IsRegularFile(opt.strAAPath)) {
        strError = "cannot find the amino-acid table " + opt.strAAPath;
        return ParseResult::UsageError;
    }

    if (opt.bPeptideOnly) {
        // --missed 3 is accepted because it asks for what this mode builds anyway, while --missed
        // 2 is refused. A --flow is refused whatever its value, unless it is empty.
        if (!opt.bMono || opt.tCleaveWay != 0 || (bMissedSet && opt.tMissed != 3) || !strFlow.empty()) {
            strError = "--peptide-only builds specific, monoisotopic peptides with up to 3 missed cleavages; "
                       "drop --average, --cleave-way, --missed and --flow";
            return ParseResult::UsageError;
        }
        // Leaves before a flow is chosen, so opt.nFlow keeps the caller's value.
        return ParseResult::Run;
    }
    // nFlow is 0 for sequence, 1 for tag and 2 for one-by-one. Without --flow the cleave way
    // decides, and a note tells the user when that leads to the tag flow.
    if (strFlow.empty()) {
        opt.nFlow = opt.tCleaveWay == 2 ? 1 : 0;
        if (opt.tCleaveWay == 2)
            opt.vstrNotes.push_back("non-specific digestion needs the tag flow: using --flow tag");
    } else if (strFlow == "sequence") {
        opt.nFlow = 0;
    } else if (strFlow == "tag") {
        opt.nFlow = 1;
    } else if (strFlow == "one-by-one") {
        opt.nFlow = 2;
    } else {
        strError = "invalid value for --flow: " + strFlow;
        return ParseResult::UsageError;
    }
    // Only an explicit --flow sequence or one-by-one can fail here: without --flow, cleave way 2
    // has already been given flow 1.
    if (opt.tCleaveWay == 2 && opt.nFlow != 1) {
        strError = "non-specific digestion is only built by the tag flow (--flow tag)";
        return ParseResult::UsageError;
    }
    return ParseResult::Run;
}
