// PeptideWindow: the peptides of an index inside a mass window, with their proteins,
// read the way a search program reads them.
#include <peptideindex/common/MassUnit.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/tools/common/LibraryErrors.h>
#include <peptideindex/tools/common/StreamRedirect.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include <peptideindex/modsearch/ModSearch.h>
#include <peptideindex/modsearch/ProForma.h>
#include <peptideindex/format/IndexSource.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/tools/common/ToolInfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double MAX_DA = 42949.0; // integer masses are u32 units of 1e-5 Da
// Both listings apply this cut, and the help text prints it. A peptide found in 7 proteins shows
// five accessions followed by "(+2)".
constexpr size_t SHOWN_PROTEINS = 5; // accessions per peptide; the rest are counted

// The text is one format string with three conversions, filled in order by the protein count, the
// modification syntax and the list of named modifications. Keep conversions and arguments in step
// when editing it, and double any literal percent sign.
void Usage(std::FILE *fp)
{
    std::fprintf(fp, "Usage: PeptideWindow [--mmap] [--mass2pep] [--limit N] [--verbose] META_FILE MIN_DA MAX_DA\n"
                     "       PeptideWindow [--var-mod MOD]... [--fixed-mod MOD]... [--max-mods N] [--isoforms N]\n"
                     "                     [--mmap] [--limit N] META_FILE MIN_DA MAX_DA\n"
                     "       PeptideWindow --info META_FILE\n"
                     "Lists the peptides of the index described by META_FILE (e.g. DB.Trypsin.mono.meta)\n"
                     "whose residue mass lies in [MIN_DA, MAX_DA], with flanking residues and the\n"
                     "accessions of the proteins containing them: the first %zu, then how many more\n"
                     "(peptide-only indexes: sequences only).\n"
                     "  --info      how the index was built (database, enzyme, windows, table, ranges)\n"
                     "  --limit N   list at most N peptides (default 20; 0 lists none), count them all\n"
                     "  --mmap      memory-mapped readers (default: file readers)\n"
                     "  --mass2pep  find the window's masses through the mass-to-peptide index\n"
                     "              (IndexBuild --mass2pep) instead of the peptide index\n"
                     "  --verbose   on a failure, the libraries' whole failure trace\n"
                     "Modified peptides (any of these lists the modified forms whose modified mass lies in\n"
                     "[MIN_DA, MAX_DA], in ProForma notation, mass order; the index itself is unmodified):\n"
                     "  --var-mod MOD    a variable modification (repeat, or separate by commas)\n"
                     "  --fixed-mod MOD  a fixed terminal one, on every peptide whose terminus it fits\n"
                     "  --max-mods N     variable modifications per peptide, 0 to 10 (default 3)\n"
                     "  --isoforms N     list at most N forms per peptide (default: all); the rest are counted\n"
                     "  MOD is %s.\n"
                     "  Named modifications (deltas of the index's mass kind; default site after @):\n%s"
                     "  Example: PeptideWindow --var-mod Oxidation --var-mod Phospho:2 --var-mod Acetyl@[ \\\n"
                     "             DB.Trypsin.mono.meta 1500.7 1500.73\n"
                     "Exit status: 0 listed, 1 the index could not be read, 2 usage error.\n",
                 SHOWN_PROTEINS, ModSearch::CModification::Form(), ModSearch::CModification::NamedList().c_str());
}

// Returns the exit status for a usage error, so that main can report and leave in a single return
// statement.
int UsageError(const std::string &strWhat)
{
    std::fprintf(stderr, "PeptideWindow: %s\nTry 'PeptideWindow --help'.\n", strWhat.c_str());
    return 2;
}

// Accepts the text only if strtod consumes all of it. The empty string needs its own test because
// strtod then stops at the terminator, just as after a full parse. A NaN fails the range test
// since its comparisons are false, and infinity fails against MAX_DA. On failure lf may already be
// overwritten, so callers must go by the result.
bool ParseDaltons(const std::string &str, double &lf)
{
    char *pEnd = nullptr;
    errno = 0;
    lf = std::strtod(str.c_str(), &pEnd);
    return !str.empty() && *pEnd == '\0' && errno == 0 && lf >= 0 && lf <= MAX_DA;
}

// Filled by main from the command line, then handed on as const to Run and the function it calls.
struct COptions {
    bool bMap = false, bMass2Pep = false, bVerbose = false;
    // With 0 nothing is listed but the peptides are still counted.
    long lLimit = 20;
    ModSearch::CModSet mods;
    bool bMods = false;
    unsigned long ulIsoforms = 0;
    // The directory keeps its trailing slash, or is "./" when the path had none, so the two parts
    // can be joined as they stand.
    std::string strDir, strName;
    // Both ends in daltons and both inclusive. They stay at 0 for --info, which takes no window.
    double lfMin = 0, lfMax = 0;
};

// The window's peptides as runs of identifiers [first, end), ascending.
std::vector<std::pair<uint32_t, uint32_t>> WindowRuns(const COptions &opt, PeptideIndex::CRandomPeptideReader &reader,
                                                      uint32_t tNum, bool bExtended)
{
    // Reads one mass through whichever record type the index supports; the type of st selects the
    // GetByID overload. A false result leaves lf as it was, so callers test the result before they
    // use the mass.
    auto fnMass = [&](uint32_t tID, double &lf) {
        if (bExtended) {
            PeptideIndex::_PEP_SQ_EX st;
            if (!reader.GetByID(st, tID))
                return false;
            lf = st.dfMass;
        } else {
            PeptideIndex::_PEP_SQ st;
            if (!reader.GetByID(st, tID))
                return false;
            lf = st.dfMass;
        }
        return true;
    };
    // The runs need not match the window exactly. List skips masses below the minimum and leaves a
    // run at the first mass above the maximum, so a run may start early or end late but must not
    // miss a peptide.
    std::vector<std::pair<uint32_t, uint32_t>> vRuns;
    if (opt.bMass2Pep) {
        // The mass-to-peptide index gives the first identifier of each mass;
        // the rest of its run follows in the peptide index.
        std::unique_ptr<PeptideIndex::CMass2PepIndexReader> pMass(PeptideIndex::CMass2PepFactory().GetReader(
            opt.bMap ? PeptideIndex::Mass2pep_Reader_Map : PeptideIndex::Mass2pep_Reader_Disk));
        // This reader serves one lookup and is closed again before the peptide records are read.
        pMass->Open(opt.strDir, opt.strName);
        std::vector<uint32_t> vtFirst;
        pMass->GetPepIDByMass(opt.lfMin, opt.lfMax, vtFirst);
        pMass->Close();
        // Only the last run is compared, which relies on the first identifiers arriving in
        // ascending order. If identifiers 2 to 5 share a mass, the first hit yields [2, 6); a
        // second hit at 3, 4 or 5 lies below 6 and is dropped, where keeping it would list those
        // peptides twice.
        for (uint32_t tFirst : vtFirst) {
            // A run of equal masses across a dat file's end is found once per dat file.
            if (!vRuns.empty() && tFirst < vRuns.back().second)
                continue;
            double lfFirst = 0, lf = 0;
            // Starts as an empty run, and stays empty if the first identifier is out of range or
            // cannot be read. List then passes over it.
            uint32_t tEnd = tFirst;
            // The first record fixes the mass and the loop extends the run while the following
            // records hold exactly the same value. With 700 at identifiers 2 to 5 and 850.5 at 6,
            // tEnd stops at 6, one past the run.
            if (tFirst < tNum && fnMass(tFirst, lfFirst))
                for (tEnd = tFirst + 1; tEnd < tNum && fnMass(tEnd, lf) && lf == lfFirst;)
                    ++tEnd;
            vRuns.emplace_back(tFirst, tEnd);
        }
        return vRuns;
    }
    double lf = 0;
    uint32_t tID = 0;
    if (bExtended) {
        // Identifiers ascend with mass: start at the whole dalton below the window,
        // then step back over the run of equal masses the lookup may land in.
        tID = reader.GetIDByMass(static_cast<uint32_t>(opt.lfMin));
        // Compares with the full lfMin, not the truncated dalton. For a minimum of 700 and a
        // lookup landing on 4, it steps over 3 and 2 and stops because identifier 1 has 600.12345.
        // The test for 0 comes first so that tID - 1 cannot wrap around.
        while (tID > 0 && fnMass(tID - 1, lf) && lf >= opt.lfMin)
            --tID;
    } else {
        // The reader's mass lookup serves extended records only: bisect by identifier.
        uint32_t tHigh = tNum;
        // Finds the first identifier whose mass is not below lfMin: what lies before tID is known
        // to be lighter, and tHigh is a candidate or the end. With 11 peptides, 700 at identifiers
        // 2 to 5 and a minimum of 700, the probes are 5, 2 and 1, and the search ends at 2.
        while (tID < tHigh) {
            // Adding half the distance avoids the overflow that tID + tHigh could cause in 32
            // bits.
            const uint32_t tMid = tID + (tHigh - tID) / 2;
            // A record that cannot be read counts as not below the window. The range still
            // shrinks, so the loop ends.
            if (fnMass(tMid, lf) && lf < opt.lfMin)
                tID = tMid + 1;
            else
                tHigh = tMid;
        }
    }
    // A single run open to the last identifier; the upper end of the window is left to List, which
    // meets it while reading. If no mass reaches lfMin the run is empty.
    vRuns.emplace_back(tID, tNum);
    return vRuns;
}

// Declared ahead because List hands over to it and is defined first.
void ListModified(const COptions &opt);

// Prints the window's peptides in identifier order, which is also mass order, and then a summary
// line. WindowRuns supplies candidate runs, and this function does the exact filtering against
// both window ends. Failures travel as exceptions to Run, which turns them into messages and an
// exit status.
void List(const COptions &opt)
{
    // Branches off before anything is opened, since ListModified loads the meta file and opens a
    // reader of its own.
    if (opt.bMods)
        return ListModified(opt);
    PeptideIndex::CMetaReader meta;
    meta.Load(opt.strDir, opt.strName);
    meta.CloseFile();
    const bool bExtended = meta.GetMetaHead().bPep2Pro; // peptide-only indexes have no lists or flanks
    const uint32_t tNum = meta.GetMetaHead().tUniquePepSQNum;

    std::unique_ptr<PeptideIndex::CRandomPeptideReader> pReader(PeptideIndex::CPeptideRandomReaderFactory().GetPeptideReader(
        opt.bMap ? PeptideIndex::Peptide_FileType_Index_Map : PeptideIndex::Peptide_FileType_Index_Disk));
    pReader->Open(opt.strDir, opt.strName, false, ProteinIndex::Protein_Random_Index_Memory, bExtended);
    // Protein names from the reader's own store: the database is loaded once.
    const ProteinIndex::CRandomReader *pStore =
        dynamic_cast<PeptideIndex::CPeptideDatReaderBase &>(*pReader).GetProteinStore();

    // lFound counts every peptide accepted by the window, lShown those printed; the difference
    // decides whether the summary says the list was cut.
    long lShown = 0, lFound = 0;
    std::vector<uint32_t> vtPro;
    for (const auto &run : WindowRuns(opt, *pReader, tNum, bExtended)) {
        for (uint32_t tID = run.first; tID < run.second; ++tID) {
            PeptideIndex::_PEP_SQ_EX st;
            if (bExtended) {
                if (!pReader->GetByID(st, tID))
                    break;
            } else {
                // A peptide-only index is read through the plain record. Copying mass and sequence
                // into the extended one lets the filtering and printing below serve both kinds.
                PeptideIndex::_PEP_SQ stPlain;
                if (!pReader->GetByID(stPlain, tID))
                    break;
                st.dfMass = stPlain.dfMass;
                st.strSQ = stPlain.strSQ;
            }
            // Needed because the extended lookup starts from a whole dalton: for a minimum of
            // 1000.00001 it searches from 1000 and may land on a peptide of exactly 1000.
            if (st.dfMass < opt.lfMin)
                continue;
            // Masses ascend within a run, so nothing later in it can fit. The break leaves this
            // run only; a following run is still visited.
            if (st.dfMass > opt.lfMax)
                break;
            ++lFound;
            // Continues instead of breaking so that the count stays complete. With --limit 2 and
            // six peptides in the window, two are printed and six reported.
            if (lShown >= opt.lLimit)
                continue;
            std::string strPro;
            if (bExtended) {
                vtPro.clear(); // the reader appends
                pReader->GetProIDByPos(st.cDatNum, st.tInvertedFilesPos, vtPro);
                for (size_t i = 0; i < vtPro.size() && i < SHOWN_PROTEINS; ++i)
                    strPro += (i ? " " : "") + pStore->GetProteinAC(vtPro[i]);
                if (vtPro.size() > SHOWN_PROTEINS)
                    strPro += " (+" + std::to_string(vtPro.size() - SHOWN_PROTEINS) + ")";
            }
            std::printf("%10u  %11.5f  %-40s %s\n", tID, st.dfMass, st.strSQ.c_str(), strPro.c_str());
            ++lShown;
        }
    }
    // The ends are rounded to four decimals for display only: a maximum of 699.99999 prints as
    // 700.0000, yet a peptide of 700 is not in the list.
    std::printf("%ld peptide(s) in [%.4f, %.4f] Da%s\n", lFound, opt.lfMin, opt.lfMax,
                lFound > lShown ? " (list cut)" : "");
    pReader->Close();
}

// The modified forms of the window, from the unmodified index.
void ListModified(const COptions &opt)
{
    PeptideIndex::CMetaReader meta;
    meta.Load(opt.strDir, opt.strName);
    meta.CloseFile();
    // Tested before the peptide reader is opened. Run catches this type separately and exits with
    // 2, because the request does not suit the index although the index itself is readable.
    if (!meta.GetMetaHead().bPep2Pro)
        throw proteomics_sdk::CUsageError("modified peptides need an index with protein lists; " + opt.strName +
                                          " is peptide-only (IndexBuild --peptide-only)");
    std::unique_ptr<PeptideIndex::CRandomPeptideReader> pReader(PeptideIndex::CPeptideRandomReaderFactory().GetPeptideReader(
        opt.bMap ? PeptideIndex::Peptide_FileType_Index_Map : PeptideIndex::Peptide_FileType_Index_Disk));
    pReader->Open(opt.strDir, opt.strName, false, ProteinIndex::Protein_Random_Index_Memory, false);
    // A cast to a reference throws std::bad_cast on a mismatch instead of yielding null, and Run
    // reports that like other failures.
    auto &base = dynamic_cast<PeptideIndex::CPeptideDatReaderBase &>(*pReader);
    const ProteinIndex::CRandomReader *pStore = base.GetProteinStore(); // the database loaded once
    ModSearch::CModSearch search(base, pStore, opt.mods);
    search.SetIsoformCap(static_cast<uint32_t>(opt.ulIsoforms));
    uint64_t tLow = 0, tHigh = 0;
    ModSearch::CModSearch::DaltonWindow(opt.lfMin, opt.lfMax, tLow, tHigh);
    // A wide window is answered a dalton at a time: only the shown forms and one slice are held.
    ModSearch::CModAnswer ans;
    long lShown = 0;
    uint64_t tForms = 0;
    // tLastID names the peptide whose proteins vtPro currently holds, so that consecutive forms of
    // one peptide share a single lookup. UINT32_MAX stands for none yet.
    uint32_t tPeptides = 0, tLastID = UINT32_MAX;
    // One flag per peptide of the index. Forms arrive in mass order, so those of one peptide can
    // lie far apart, and comparing with the previous form would count the peptide again.
    std::vector<bool> vbSeen(meta.GetMetaHead().tUniquePepSQNum);
    std::vector<uint32_t> vtPro;
    // Receives one slice of forms at a time. The counters, flags and protein list are captured by
    // reference because they must carry over from slice to slice.
    auto fnSlice = [&](const std::vector<ModSearch::CModForm> &vForms) {
        for (const ModSearch::CModForm &form : vForms) {
            ++tForms;
            if (form.tID < vbSeen.size() && !vbSeen[form.tID]) {
                vbSeen[form.tID] = true;
                ++tPeptides;
            }
            if (lShown >= opt.lLimit)
                continue;
            std::string strPro;
            PeptideIndex::_PEP_SQ_EX st;
            if (form.tID != tLastID && pReader->GetByID(st, form.tID)) {
                vtPro.clear(); // the reader appends
                pReader->GetProIDByPos(st.cDatNum, st.tInvertedFilesPos, vtPro);
                tLastID = form.tID;
            }
            for (size_t i = 0; i < vtPro.size() && i < SHOWN_PROTEINS; ++i)
                strPro += (i ? " " : "") + pStore->GetProteinAC(vtPro[i]);
            if (vtPro.size() > SHOWN_PROTEINS)
                strPro += " (+" + std::to_string(vtPro.size() - SHOWN_PROTEINS) + ")";
            // The conversion to double keeps the decimals when integer units become daltons:
            // 95050000 units of 1e-5 Da print as 950.50000.
            std::printf("%10u  %11.5f  %-40s %s\n", form.tID, form.tMass / double(proteomics_sdk::MASS_MULTIPLIER),
                        ModSearch::CProForma::Format(form, opt.mods, search.Mono()).c_str(), strPro.c_str());
            ++lShown;
        }
    };
    // The slice width is MASS_MULTIPLIER units, which is one dalton. The call also fills ans, so
    // the notes on cut forms and coverage can be printed only after it.
    search.FindBySlices(tLow, tHigh, proteomics_sdk::MASS_MULTIPLIER, fnSlice, ans);
    std::printf("%llu modified form(s) of %u peptide(s) in [%.4f, %.4f] Da%s (%s)\n",
                static_cast<unsigned long long>(tForms), tPeptides, opt.lfMin, opt.lfMax,
                tForms > static_cast<uint64_t>(lShown) ? " (list cut)" : "",
                opt.mods.Describe().c_str());
    if (!ans.CutLine(search.IsoformCap()).empty())
        std::printf("%s\n", ans.CutLine(search.IsoformCap()).c_str());
    if (!ans.Covered())
        std::printf("%s\n", ans.UncoveredLine().c_str());
    pReader->Close();
}

// How the index was built: its meta head and the settings it records.
void Info(const COptions &opt)
{
    PeptideIndex::CMetaReader meta;
    meta.Load(opt.strDir, opt.strName);
    meta.CloseFile();
    meta.CheckConsistency();
    const PeptideIndex::_META_HEAD &h = meta.GetMetaHead();
    // The directory and name are joined without a separator, so the work directory has to end in
    // one.
    const PeptideIndex::CIndexSettings settings = PeptideIndex::ReadIndexSettings(meta.GetWorkDir() + opt.strName);
    // A multiplier of 0 is replaced by 1 to avoid dividing by zero; the masses then appear in
    // their stored units.
    const double lfMult = h.tMultiplier ? h.tMultiplier : 1;
    std::printf("index              %s%s\n", meta.GetWorkDir().c_str(), opt.strName.c_str());
    std::printf("database           %s\n", h.cDBName);
    std::printf("peptides           %u distinct (%u generated)%s\n", h.tUniquePepSQNum, h.tPepSQNum,
                h.bPep2Pro ? ", with protein lists" : ", peptide-only");
    std::printf("ranges             %zu:", meta.GetMetaItems().size());
    for (const PeptideIndex::_META_ITEM &item : meta.GetMetaItems())
        std::printf(" [%.2f, %.2f]", item.tMinMass / lfMult, item.tMaxMass / lfMult);
    std::printf("\n");
    if (h.tUniqueMassNum)
        std::printf("masses             %u distinct, in the mass-to-peptide index\n", h.tUniqueMassNum);
    // Without recorded settings the meta head still holds enzyme, lengths, masses and mass kind,
    // so those are printed instead and the function ends there.
    if (settings.Empty()) {
        std::printf("enzyme             %s, up to %u missed cleavages\n", h.cEnzyme, unsigned(h.tMissCleaveSites));
        std::printf("filter             %u-%u residues, %.2f-%.2f Da, %s\n", h.tMinLength, h.tMaxLength,
                    h.tMinMass / lfMult, h.tMaxMass / lfMult, h.bMono ? "monoisotopic" : "average");
        std::printf("settings           not recorded (the index was built before indexes recorded them)\n");
        return;
    }
    std::printf("settings:\n");
    for (const PeptideIndex::CIndexSettings::Item &item : settings.Items())
        std::printf("  %-22s %s\n", item.first.c_str(), item.second.c_str());
}

} // namespace

namespace {
// Declared ahead for main. Reopening the unnamed namespace further down continues the same one, so
// this declaration and the later definition are one function.
int Run(const COptions &opt, const std::string &strMeta, void (*fnRun)(const COptions &));
} // namespace

int main(int argc, char **argv)
{
    COptions opt;
    bool bInfo = false;
    std::vector<std::string> vArg;
    // Options and positional arguments may be mixed in any order. Parsing stops at the first
    // error, help or version request, while checks that involve several options wait until the
    // loop is done.
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg == "--help" || strArg == "-h") {
            Usage(stdout);
            return 0;
        } else if (strArg == "--version") {
            suitetools::PrintVersion("PeptideWindow");
            return 0;
        } else if (strArg == "--info") {
            bInfo = true;
        } else if (strArg == "--mmap") {
            opt.bMap = true;
        } else if (strArg == "--mass2pep") {
            opt.bMass2Pep = true;
        } else if (strArg == "--verbose") {
            opt.bVerbose = true;
        } else if (strArg == "--limit") {
            char *pEnd = nullptr;
            errno = 0;
            // A missing value becomes the empty string, which the test below rejects with the same
            // message as a malformed one. Overflow is caught through errno, hence the reset before
            // the call.
            const char *sz = i + 1 < argc ? argv[++i] : "";
            opt.lLimit = std::strtol(sz, &pEnd, 10);
            if (!*sz || *pEnd || errno || opt.lLimit < 0)
                return UsageError(std::string("--limit must be a whole number from 0 up, not '") + sz + "'");
        } else if (strArg == "--var-mod" || strArg == "--fixed-mod") {
            const size_t tBefore = opt.mods.Mods().size();
            // Rejects a missing value and one made of separators alone, such as ", ", before the
            // list is parsed.
            if (i + 1 >= argc || std::string(argv[i + 1]).find_first_not_of(", \t") == std::string::npos)
                return UsageError(strArg + " needs a modification, e.g. " +
                                  (strArg == "--var-mod" ? "Oxidation@M or 79.966331@STY" : "42.010565@["));
            // Caught here because Run's handlers are not yet in place, and because the message can
            // then name the option at fault.
            try {
                opt.mods.AddList(argv[++i], strArg == "--var-mod" ? ModSearch::EModKind::Variable
                                                                  : ModSearch::EModKind::Fixed);
            } catch (const proteomics_sdk::CUsageError &e) {
                return UsageError(strArg + ": " + e.what());
            }
            opt.bMods = opt.mods.Mods().size() > tBefore;
        } else if (strArg == "--max-mods" || strArg == "--isoforms") {
            char *pEnd = nullptr;
            errno = 0;
            const char *sz = i + 1 < argc ? argv[++i] : "";
            const long l = std::strtol(sz, &pEnd, 10);
            // These upper bounds also make the later narrowing lossless: 10 fits an int, and
            // 1000000 fits the 32-bit isoform cap.
            const long lMax = strArg == "--max-mods" ? 10 : 1000000;
            if (!*sz || *pEnd || errno || l < 0 || l > lMax)
                return UsageError(strArg + " must be a whole number from 0 to " + std::to_string(lMax) + ", not '" +
                                  sz + "'");
            if (strArg == "--max-mods")
                opt.mods.SetMaxMods(static_cast<int>(l));
            else
                opt.ulIsoforms = static_cast<unsigned long>(l);
        } else if (strArg.size() > 1 && strArg[0] == '-' && !(strArg[1] >= '0' && strArg[1] <= '9')) {
            // A dash followed by a digit is not treated as an option, so "-1" reaches ParseDaltons
            // and gets the message about the allowed range. A lone "-" is likewise positional.
            return UsageError("unknown option " + strArg);
        } else {
            vArg.push_back(strArg);
        }
    }
    if (bInfo && vArg.size() != 1)
        return UsageError("--info takes one META_FILE, got " + std::to_string(vArg.size()) + " argument(s)");
    if (opt.bMods && (bInfo || opt.bMass2Pep))
        return UsageError(std::string(bInfo ? "--info" : "--mass2pep") +
                          " does not combine with --var-mod or --fixed-mod");
    if (!bInfo && vArg.size() != 3)
        return UsageError("expected META_FILE MIN_DA MAX_DA, got " + std::to_string(vArg.size()) + " argument(s)");
    // Splits after the last slash: "data/DB.meta" gives "data/" and "DB.meta", while a bare
    // "DB.meta" gives "./" and the name.
    const size_t tSlash = vArg[0].find_last_of('/');
    opt.strDir = tSlash == std::string::npos ? "./" : vArg[0].substr(0, tSlash + 1);
    opt.strName = tSlash == std::string::npos ? vArg[0] : vArg[0].substr(tSlash + 1);
    if (bInfo)
        return Run(opt, vArg[0], Info);
    char szRange[64];
    std::snprintf(szRange, sizeof szRange, "a number of daltons from 0 to %.0f", MAX_DA);
    if (!ParseDaltons(vArg[1], opt.lfMin))
        return UsageError("MIN_DA must be " + std::string(szRange) + ", not '" + vArg[1] + "'");
    if (!ParseDaltons(vArg[2], opt.lfMax))
        return UsageError("MAX_DA must be " + std::string(szRange) + ", not '" + vArg[2] + "'");
    // Equal ends are allowed and select the peptides of exactly that mass.
    if (opt.lfMax < opt.lfMin)
        return UsageError("MAX_DA (" + vArg[2] + ") is below MIN_DA (" + vArg[1] + ")");
    return Run(opt, vArg[0], List);
}

namespace {

// Runs one of the listing functions with stderr captured and maps the outcome to the exit status:
// 0 when it returns, 2 for a usage error, 1 for other exceptions derived from std::exception. Rows
// already printed before a failure stay on stdout.
int Run(const COptions &opt, const std::string &strMeta, void (*fnRun)(const COptions &))
{
    using suitetools::CStreamRedirect;
    CStreamRedirect capture(CStreamRedirect::Stream::Err, CStreamRedirect::Target::Capture); // the libraries' traces
    // The failure once (the whole trace with --verbose), then what to do.
    auto fnFailed = [&](const std::exception &e, const std::string &strAdvice) {
        // Must come before the messages below, or they would land in the capture instead of on the
        // user's stderr.
        capture.Restore();
        if (opt.bVerbose)
            std::fprintf(stderr, "%s%s\n", capture.Text().c_str(), e.what());
        std::fprintf(stderr, "PeptideWindow: %s\n", suitetools::InnermostFailure(e.what()).c_str());
        std::fprintf(stderr, "PeptideWindow: %s\n", strAdvice.c_str());
        return 1;
    };
    const std::string strUnreadable = std::string(fnRun == Info ? "cannot read the settings of " : "cannot read the window from ") + strMeta +
                                      ": check that it is the meta file of an index built by IndexBuild, with its "
                                      "database file beside it (--verbose shows the whole trace).";
    // Handlers are tried in order, so the specific types must stand before std::exception, which
    // would otherwise take them all and give the general advice.
    try {
        fnRun(opt);
    } catch (const proteomics_sdk::CDatabaseChangedError &e) {
        return fnFailed(e, "the database beside the index changed after the index was built; rebuild the index with "
                           "IndexBuild, or put back the database it was built from.");
    } catch (const proteomics_sdk::CUsageError &e) {
        // Bypasses fnFailed: advice about an unreadable index would mislead here, and the status
        // has to be 2.
        capture.Restore();
        std::fprintf(stderr, "PeptideWindow: %s\n", suitetools::InnermostFailure(e.what()).c_str());
        return 2;
    } catch (const proteomics_sdk::CMissingMass2PepError &e) {
        // The advice to build the mass-to-peptide index is given only to a user who asked for it
        // with --mass2pep.
        return fnFailed(e, opt.bMass2Pep ? "the index has no mass-to-peptide index; build it with IndexBuild --mass2pep."
                                         : strUnreadable);
    } catch (const std::exception &e) {
        return fnFailed(e, strUnreadable);
    }
    return 0;
}

} // namespace
