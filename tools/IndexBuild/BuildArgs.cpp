/*
 * Turns IndexBuild's command line into a CBuildArgs and prints the usage text. ParseBuildArgs
 * walks the arguments once: SetFlag takes the options that stand alone, and the others are looked
 * up in the ValueOptions table, whose handlers check the value through CValue and store it. A
 * malformed value ends the walk through CValue::Bad, which throws CUsageError, so a handler can
 * assign without testing for errors. When an option with a value is repeated, the later value
 * replaces the earlier one.
 */
#include <peptideindex/tools/IndexBuild/BuildArgs.h>
#include <peptideindex/common/EnzymeTable.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/tools/IndexBuild/ModeNames.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

using proteomics_sdk::CUsageError;
using PeptideIndex::CPepFilter;

namespace {

// Reads a decimal number up to 4294967295 and leaves t alone on failure. A leading '-' is refused
// first because strtoull would accept it and wrap the number. Text after the digits, as in "12x",
// leaves pEnd on the 'x' and fails.
bool ParseUnsigned(const char *sz, uint32_t &t)
{
    if (!sz || !*sz || *sz == '-')
        return false;
    char *pEnd = nullptr;
    unsigned long long ull = std::strtoull(sz, &pEnd, 10);
    // A number too big for unsigned long long comes back as the largest one, so this bound catches
    // that case too.
    if (*pEnd || ull > 0xFFFFFFFFull)
        return false;
    t = static_cast<uint32_t>(ull);
    return true;
}

// The whole text has to be a number. strtod also reads "nan" and "inf": NaN fails here because it
// is unequal to itself, while infinity passes and is left to the caller's range check. lf may be
// written even when the result is false.
bool ParseDouble(const char *sz, double &lf)
{
    if (!sz || !*sz)
        return false;
    char *pEnd = nullptr;
    lf = std::strtod(sz, &pEnd);
    return !*pEnd && lf == lf;
}

// Builds the form text for Bad, e.g. "a whole number from 0 to 127". %g drops trailing zeros, so
// 127 does not show as 127.000000.
std::string Range(double lfMin, double lfMax, const char *szKind)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s from %g to %g", szKind, lfMin, lfMax);
    return buf;
}

// One option with a value: strOption as given, sz its value.
struct CValue {
    // The option and its value are borrowed, not copied: a CValue must not outlive the strings it
    // was made from.
    const std::string &strOption;
    const char *sz;
    // Names the option, the value given and the form it takes.
    [[noreturn]] void Bad(const std::string &strForm) const
    {
        throw CUsageError(strOption + " must be " + strForm + ", not '" + sz + "'");
    }
    // Both bounds are allowed values. Bad throws, so the return is reached only with a checked
    // number.
    uint32_t Whole(uint32_t tMin, uint32_t tMax, const char *szKind = "a whole number") const
    {
        uint32_t t = 0;
        if (!ParseUnsigned(sz, t) || t < tMin || t > tMax)
            Bad(Range(tMin, tMax, szKind));
        return t;
    }
    // Residues are letters; the store reads sequences as uppercase, so must the enzyme.
    std::string Residues(bool bRequired) const
    {
        // Works on a copy so that Bad still quotes the value as typed: "kr" becomes "KR", while
        // "k1" is reported as 'k1'.
        std::string str = sz;
        for (char &c : str) {
            // isalpha and toupper are undefined for a negative char, hence the casts.
            if (!std::isalpha(static_cast<unsigned char>(c)))
                Bad("residue letters, e.g. KR");
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // An empty list has a meaning for --no-cleave, where no residue then blocks a cut, but not
        // for --cleave.
        if (str.empty() && bRequired)
            Bad("residue letters, e.g. KR");
        return str;
    }
};

// Both limits are allowed values. ParseDouble has to refuse NaN first, because NaN is neither
// below the minimum nor above the maximum and would pass both comparisons; infinity fails the
// upper one.
double Daltons(const CValue &v)
{
    double lf = 0;
    if (!ParseDouble(v.sz, lf) || lf < CPepFilter::MIN_PEP_MASS || lf > CPepFilter::MAX_PEP_MASS)
        v.Bad(Range(CPepFilter::MIN_PEP_MASS, CPepFilter::MAX_PEP_MASS, "a number of daltons"));
    return lf;
}

using ValueFn = std::function<void(const CValue &, CBuildArgs &)>;

// The options that take a value, each checked for its form.
const std::vector<std::pair<const char *, ValueFn>> &ValueOptions()
{
    // Built on the first call and then reused. The handlers for the parts of a custom enzyme also
    // set bCustom, so giving a single part is enough to mark the enzyme as custom.
    static const std::vector<std::pair<const char *, ValueFn>> kOptions = {
        {"--enzyme",
         [](const CValue &v, CBuildArgs &a) {
             if (!*v.sz)
                 v.Bad("an enzyme name (see --help)");
             a.strEnzymeName = v.sz;
         }},
        {"--cleave", [](const CValue &v, CBuildArgs &a) { a.strCleave = v.Residues(true), a.bCustom = true; }},
        {"--no-cleave", [](const CValue &v, CBuildArgs &a) { a.strNoCleave = v.Residues(false), a.bCustom = true; }},
        {"--enzyme-name", [](const CValue &v, CBuildArgs &a) { a.strCustomName = v.sz, a.bCustom = true; }},
        {"--cleave-way",
         [](const CValue &v, CBuildArgs &a) {
             // Holds no value for an unknown name, so it must be tested before it is dereferenced.
             const auto oWay = CleaveWayByName(v.sz);
             if (!oWay)
                 v.Bad("specific, semi or non");
             a.eWay = *oWay;
         }},
        {"--missed", [](const CValue &v, CBuildArgs &a) { a.tMissed = v.Whole(0, 127), a.bMissedSet = true; }},
        {"--min-len",
         [](const CValue &v, CBuildArgs &a) { a.tMinLen = v.Whole(CPepFilter::MIN_PEP_LENGTH, CPepFilter::MAX_PEP_LENGTH); }},
        {"--max-len",
         [](const CValue &v, CBuildArgs &a) { a.tMaxLen = v.Whole(CPepFilter::MIN_PEP_LENGTH, CPepFilter::MAX_PEP_LENGTH); }},
        {"--min-mass", [](const CValue &v, CBuildArgs &a) { a.lfMinMass = Daltons(v); }},
        {"--max-mass", [](const CValue &v, CBuildArgs &a) { a.lfMaxMass = Daltons(v); }},
        {"--flow", [](const CValue &v, CBuildArgs &a) { a.strFlow = v.sz; }},
        {"--memory", [](const CValue &v, CBuildArgs &a) { a.tMemoryMiB = v.Whole(1, 4095, "a whole number of MiB"); }},
        {"--name",
         [](const CValue &v, CBuildArgs &a) {
             if (!IsSafeName(v.sz))
                 v.Bad("a name of letters, digits, '_', '-' and '.'");
             a.strIndexName = v.sz;
         }},
        {"--threads", [](const CValue &v, CBuildArgs &a) { a.tThreads = v.Whole(1, 256); }},
        {"--aa", [](const CValue &v, CBuildArgs &a) { a.strAAPath = v.sz; }},
        {"--dump", [](const CValue &v, CBuildArgs &a) { a.tDump = v.Whole(0, 4); }},
        {"--plan",
         [](const CValue &v, CBuildArgs &a) {
             if (!*v.sz)
                 v.Bad("the plan's file name, e.g. plan.json");
             a.strPlanPath = v.sz;
         }},
        {"--range",
         [](const CValue &v, CBuildArgs &a) {
             // K, FIRST-LAST, or a list of both (0,4,8-9): built in turn, the database loaded once.
             std::vector<uint32_t> vt;
             // For "0,4,8-9" the items are "0", "4" and "8-9", and vt ends as 0, 4, 8, 9. The list
             // is built locally, so a second --range replaces the first instead of adding to it.
             const std::string str = v.sz;
             size_t tPos = 0;
             // The body runs at least once, so an empty value still yields one empty item, which
             // ParseUnsigned refuses.
             do {
                 // Without a further comma find gives npos, which min turns into the end of the
                 // text.
                 const size_t tComma = std::min(str.find(',', tPos), str.size());
                 const std::string strItem = str.substr(tPos, tComma - tPos);
                 // The search starts at the second character, so a leading '-' stays in the first
                 // number and is refused there. "8-9" gives tDash 1, tFirst 8 and tLast 9; a lone
                 // "4" has no dash and sets tLast to tFirst.
                 const size_t tDash = strItem.find('-', 1);
                 uint32_t tFirst = 0, tLast = 0;
                 const bool bOk = ParseUnsigned(strItem.substr(0, tDash).c_str(), tFirst) &&
                                  (tDash == std::string::npos ? (tLast = tFirst, true)
                                                              : ParseUnsigned(strItem.c_str() + tDash + 1, tLast)) &&
                                  tFirst <= tLast && tLast <= 254;
                 if (!bOk)
                     v.Bad("a range number K, ranges FIRST-LAST or a list of them (0,4,8-9), from 0 to 254");
                 // Both ends are included. A number already listed is skipped and keeps its first
                 // place: "3,1-4" gives 3, 1, 2, 4.
                 for (uint32_t k = tFirst; k <= tLast; ++k)
                     if (std::find(vt.begin(), vt.end(), k) == vt.end())
                         vt.push_back(k);
                 // Steps past the comma. After "0," tPos equals the length, so one more, empty
                 // item is read and refused; after a last item without a comma it is one past the
                 // length and the loop ends.
                 tPos = tComma + 1;
             } while (tPos <= str.size());
             a.vtRanges = vt;
             a.strRanges = str;
             a.bRange = true;
         }},
    };
    return kOptions;
}

// The options without a value, other than --help and --version.
bool SetFlag(const std::string &strArg, CBuildArgs &a)
{
    // Flags that set a single bool to true, held as pointers to members. --average stores false
    // and --n-term sets two fields, so neither fits this table.
    const std::pair<const char *, bool CBuildArgs::*> kFlags[] = {
        {"--peptide-only", &CBuildArgs::bPeptideOnly}, {"--quiet", &CBuildArgs::bQuiet},
        {"--verbose", &CBuildArgs::bVerbose},          {"--mass2pep", &CBuildArgs::bMass2Pep},
        {"--skip-weightless", &CBuildArgs::bSkipWeightless}};
    if (strArg == "--average") {
        a.bMono = false;
        return true;
    }
    if (strArg == "--finish") {
        a.bFinish = true;
        return true;
    }
    if (strArg == "--n-term") {
        a.bNTerm = a.bCustom = true;
        return true;
    }
    for (const auto &flag : kFlags)
        if (strArg == flag.first) {
            a.*flag.second = true;
            return true;
        }
    // Not a flag: the caller goes on to treat the argument as positional or as an option with a
    // value.
    return false;
}

} // namespace

// With '/' refused, a name cannot lead into another folder. "." and ".." consist of allowed
// characters but mean directories, hence the separate test. c is unsigned because isalnum is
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

// The values after the text must follow the order and type of its conversions. The length and mass
// limits are passed twice, first as the allowed range and then as the defaults, because CBuildArgs
// starts from the widest window.
void PrintBuildUsage(std::FILE *fp)
{
    using PeptideIndex::CPepFilter;
    std::string strEnzymes;
    for (const std::string &s : proteomics_sdk::EnzymeNames())
        strEnzymes += (strEnzymes.empty() ? "" : ", ") + s;
    std::fprintf(fp,
                 "Usage: IndexBuild [options] DATABASE   (FASTA, .fasta.gz or Swiss-Prot DAT)\n"
                 "       IndexBuild --plan PLAN.json [options] DATABASE; --range K / --finish --plan PLAN.json\n"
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
                 "Split into jobs (e.g. one per cluster node; see workflows/):\n"
                 "  --plan PLAN.json [options] DATABASE  count and partition only; write the plan\n"
                 "  --range K --plan PLAN.json           build mass range K (0 first) of the plan;\n"
                 "                                       (FIRST-LAST, or a list: 0,4,8-9: those in turn)\n"
                 "  --finish --plan PLAN.json            check every range, then put the index in place\n"
                 "  --help, --version\n"
                 "\n"
                 "Exit status: 0 built, 1 the build failed, 2 usage error.\n",
                 strEnzymes.c_str(), proteomics_sdk::DefaultEnzyme().m_strName.c_str(),
                 CPepFilter::DEFAULT_MAX_MISSED_CLVG, CPepFilter::MIN_PEP_LENGTH, CPepFilter::MAX_PEP_LENGTH,
                 CPepFilter::MIN_PEP_LENGTH, CPepFilter::MAX_PEP_LENGTH, CPepFilter::MIN_PEP_MASS,
                 CPepFilter::MAX_PEP_MASS, CPepFilter::MIN_PEP_MASS, CPepFilter::MAX_PEP_MASS);
}

CBuildArgs ParseBuildArgs(int argc, char **argv)
{
    CBuildArgs args;
    // Leaves out the program name; with argc 0 the range is empty.
    args.vstrArgs.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        // Returns at once: arguments after it are not looked at, while a bad one before it has
        // already thrown.
        if (strArg == "--help" || strArg == "-h") {
            args.eAction = CBuildArgs::Action::Help;
            return args;
        }
        if (strArg == "--version") {
            args.eAction = CBuildArgs::Action::Version;
            return args;
        }
        if (SetFlag(strArg, args))
            continue;
        // A bare "--" and arguments with a single dash, such as "-x", are kept as positional too.
        if (strArg.size() <= 2 || strArg.compare(0, 2, "--") != 0) {
            args.vstrPositional.push_back(strArg);
            continue;
        }
        // The value is taken before the name is looked up, so whatever follows the option is
        // consumed, even if it starts with "--": in "--enzyme --help" the second word is the
        // enzyme name.
        if (i + 1 >= argc)
            throw CUsageError("option " + strArg + " needs a value");
        const CValue value{strArg, argv[++i]};
        bool bKnown = false;
        for (const auto &option : ValueOptions())
            if (strArg == option.first) {
                option.second(value, args);
                bKnown = true;
                break;
            }
        if (!bKnown)
            throw CUsageError("unknown option " + strArg);
    }
    return args;
}
