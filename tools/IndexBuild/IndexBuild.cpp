// The IndexBuild command (main.cpp runs it): one build, a plan, a range or a finish.
#include <peptideindex/tools/IndexBuild/RunIndexBuild.h>
#include <peptideindex/tools/IndexBuild/BuildDisplay.h>
#include <peptideindex/tools/IndexBuild/BuilderSetUp.h>
#include <peptideindex/tools/IndexBuild/BuildPlan.h>
#include <peptideindex/tools/IndexBuild/DatabaseInput.h>
#include <peptideindex/tools/IndexBuild/SplitBuild.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/common/FilePtr.h>
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/format/IndexSettings.h>
#include <peptideindex/format/IndexSource.h>
#include <peptideindex/tools/IndexBuild/IndexStaging.h>
#include <peptideindex/tools/IndexBuild/InterruptCleanup.h>
#include <peptideindex/tools/common/LibraryErrors.h>
#include <peptideindex/tools/common/StreamRedirect.h>
#include <peptideindex/mass_index/MMapMass2PepIndexWriter.h>
#include <peptideindex/mass_index/Mass2PepFiles.h>
#include <peptideindex/chemistry/PepCalcFunc.h>
#include <peptideindex/format/MetaHead.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/tools/IndexBuild/ModeNames.h>
#include <peptideindex/builder/Peptide2ProDatCreater.h>
#include <peptideindex/builder/PeptideDatCreater.h>
#include <peptideindex/tools/common/ToolInfo.h>
#include <peptideindex/tools/IndexBuild/WrittenFasta.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using suitetools::CStreamRedirect;

// A file that cannot be examined counts as 0 bytes, so the summary's total is then too small but
// the finished build does not fail.
uint64_t FileSize(const std::string &strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// What a build hands on to the later steps. Collect fills most of it from the builder,
// WriteMass2Pep adds its files and counts, and RunIndexBuild turns the paths from the staging
// folder to the final one after the commit.
struct CBuildResult {
    // The bounds of the ranges, not the ranges: n ranges have n + 1 values, and neighbours share
    // one.
    std::vector<double> vdfRanges;
    PeptideIndex::_META_HEAD stHead;
    std::string strWorkDir;
    // Full paths. They lie in the staging folder until the commit, and must all begin with that
    // folder's name for RunIndexBuild to rewrite them.
    std::vector<std::string> vstrFiles;
    std::string strReplaced; // settings of a different index this build replaced, if any
    bool bMass2Pep = false;
    uint32_t tMassNum = 0; // distinct masses in the mass-to-peptide index
    uint64_t lWeightless = 0; // generated peptides holding a residue that weighs 0
    double lfMass2PepSeconds = 0;
};

// Common set-up of both builders, and what a finished build wrote.
template <class Creater>
void Configure(Creater &creater, const CBuildPlan &opt, PeptideIndex::CPepFilter &filter)
{
    creater.SetAAListPath(opt.strAAPath);
    creater.SetEnzyme(opt.enzyme);
    // The builder is given the filter's address, so the filter must live at least as long as the
    // builder. RunIndexBuild declares it outside Build for that.
    creater.SetFilter(&filter);
    // The plan counts in MiB, the builder in bytes: 512 becomes 536870912.
    creater.SetMaxMemorySize(opt.tMemoryMiB * 1048576u);
    creater.SetSkipWeightless(opt.bSkipWeightless);
    creater.SetFormatMaxima(FormatMaxima());
}

template <class Creater>
void Collect(const Creater &creater, std::initializer_list<PeptideIndex::ERangeFile> ilKinds, CBuildResult &result)
{
    WarnAboutAccessions(creater.GetProteinReader(), stderr); // shown after the build, as its other warnings
    const PeptideIndex::CMetaCreater &meta = creater.GetMetaCreater();
    // Copied out because the builder is a local of Build and is gone when the summary is printed.
    result.vdfRanges = creater.GetMassRanges();
    result.stHead = meta.GetMetaHead();
    result.strWorkDir = meta.GetWorkDir();
    const std::string strStem = PeptideIndex::IndexStem(result.strWorkDir, result.stHead);
    // Lists names by rule without looking at the disk. Two ranges with the kinds PepEx and Pep2Pro
    // give four files, and the two meta files below make six.
    for (size_t i = 0; i < meta.GetMetaItems().size(); ++i)
        for (PeptideIndex::ERangeFile eKind : ilKinds)
            result.vstrFiles.push_back(PeptideIndex::RangeFileName(strStem, i, eKind));
    const std::string strMeta = PeptideIndex::MetaFileName(strStem);
    result.vstrFiles.push_back(strMeta);
    result.vstrFiles.push_back(PeptideIndex::MetaTextName(strMeta));
    result.lWeightless = creater.GetWeightlessPeptides();
}

// Runs one of two builders in the same order: settings, then Load, then the index files, then
// Collect while the builder still exists. The folder in opt is where the files go, so the caller
// passes a plan that names the staging folder.
void Build(const CBuildPlan &opt, PeptideIndex::CPepFilter &filter, CBuildResult &result,
           PeptideIndex::BuildProgressFn fnProgress)
{
    if (opt.bPeptideOnly) {
        PeptideIndex::CPeptideDatCreater creater;
        Configure(creater, opt, filter);
        // The peptide-only builder gets true where the main one gets opt.bMono, so it weighs
        // monoisotopically whatever the plan says. ReportWeightless makes the same choice and must
        // be kept in step.
        creater.Load(opt.strWorkDir.c_str(), opt.strDBName.c_str(), opt.enzyme.m_strName.c_str(), true,
                     ProteinIndex::Protein_Random_Index_Memory);
        creater.WritePepMassIndexs(1);
        Collect(creater, {PeptideIndex::ERangeFile::Pep}, result);
    } else {
        PeptideIndex::CPeptide2ProDatCreater creater;
        ConfigureMainBuilder(creater, opt, filter);
        // Only the main builder reports progress; fnProgress is not used in the peptide-only
        // branch.
        creater.SetProgress(std::move(fnProgress));
        creater.Load(opt.strWorkDir.c_str(), opt.strDBName.c_str(), opt.enzyme.m_strName.c_str(), opt.bMono,
                     ProteinIndex::Protein_Random_Index_Memory);
        creater.WritePepMassIndexs(0, BuildFlowNumber(opt.eFlow));
        Collect(creater, {PeptideIndex::ERangeFile::PepEx, PeptideIndex::ERangeFile::Pep2Pro}, result);
    }
}

// The mass-to-peptide index of the index just built: one progress line per
// range instead of the library's line per peptide.
void WriteMass2Pep(const CBuildPlan &opt, CBuildResult &result)
{
    auto start = std::chrono::steady_clock::now();
    // The head comes from Collect, so this runs only after a successful Build. It reads and writes
    // in result.strWorkDir, still the staging folder at that time.
    const PeptideIndex::_META_HEAD &h = result.stHead;
    PeptideIndex::CMMapMass2PepIndexWriter writer;
    writer.SetCounterLines(false);
    writer.SetListings(opt.tDump != 0);
    // The meta file's patch reports.
    CStreamRedirect silencer(CStreamRedirect::Stream::Out, CStreamRedirect::Target::Discard);
    // Standard output is discarded while silencer lives, so the progress lines have to go to the
    // stream it keeps for the screen.
    FILE *fpScreen = silencer.Screen();
    writer.SetProgress([&](int n, int nNum, uint32_t tRecords, uint32_t tMasses) {
        if (opt.bQuiet)
            return;
        std::fprintf(fpScreen, "mass-to-peptide index: range %d of %d, %u peptides, %u distinct masses\n", n + 1,
                     nNum, tRecords, tMasses);
        std::fflush(fpScreen);
    });
    writer.Open(result.strWorkDir, PeptideIndex::MetaFileName(PeptideIndex::IndexStem("", h)));
    writer.WriteIndex();
    writer.Close();
    // Adds two files for each range to the summary's list: three ranges add six. Being in that
    // list, their paths are also rewritten after the commit.
    for (int n = 0; n < int(h.tIdxNum); ++n)
        for (const char *sz : {PeptideIndex::MASS2PEP_IDX_EXT, PeptideIndex::MASS2PEP_DAT_EXT})
            result.vstrFiles.push_back(PeptideIndex::Mass2PepStem(result.strWorkDir, h, n) + sz);
    result.bMass2Pep = true;
    result.tMassNum = writer.GetMassNum();
    result.lfMass2PepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A failed build: the innermost failure once and what to do; the whole trace
// goes to the step log (and the screen with --verbose).
void ReportBuildFailure(const CBuildPlan &opt, const std::string &strWritten, const std::string &strTrace,
                        const char *szAdvice)
{
    // Appended, so the step lines already in the log stay above the failure. When the log cannot
    // be opened the failure is still reported on the screen.
    if (proteomics_sdk::CFilePtr fpLog = proteomics_sdk::OpenFilePtr("Peptide2ProDatCreaterDebug.txt", "a"))
        std::fprintf(fpLog.get(), "\nThe build failed:\n%s%s\n", strWritten.c_str(), strTrace.c_str());
    if (opt.bVerbose)
        std::fprintf(stderr, "%s%s\n", strWritten.c_str(), strTrace.c_str());
    if (!szAdvice) // the caller explains the failure in its own words
        return;
    std::fprintf(stderr, "IndexBuild: %s\n", suitetools::InnermostFailure(strTrace).c_str());
    std::fprintf(stderr, "IndexBuild: %s\n", szAdvice);
}

const char *const EMPTY_RANGE_ADVICE = "no peptide of the database passes the filter in one of the mass ranges: "
                                       "is the database empty, or the filter (masses, lengths, enzyme) too narrow?";
const char *const BUILD_FAILED_ADVICE = "the build failed and no usable index was written; the whole failure trace "
                                        "is in Peptide2ProDatCreaterDebug.txt (or on the screen with --verbose).";

// The settings a meta head records, as a person reads them.
std::string DescribeSettings(const PeptideIndex::_META_HEAD &h)
{
    char sz[256];
    // Masses are stored as whole numbers times the multiplier: 6000000 with a multiplier of 10000
    // reads 600.00 Da. A head with multiplier 0 is taken as 1, which avoids dividing by zero.
    const uint32_t tMult = h.tMultiplier ? h.tMultiplier : 1;
    std::snprintf(sz, sizeof sz, "up to %u missed cleavages, %u-%u residues, %.2f-%.2f Da, %s, %s",
                  unsigned(h.tMissCleaveSites), h.tMinLength, h.tMaxLength, double(h.tMinMass) / tMult,
                  double(h.tMaxMass) / tMult, h.bMono ? "monoisotopic" : "average",
                  h.bPep2Pro ? "with protein lists" : "peptide-only");
    return sz;
}

// The settings an index records; none when they cannot be read (that index
// is about to be replaced, and its reader would say what is wrong).
PeptideIndex::CIndexSettings ReadSettingsQuietly(const std::string &strMetaPath)
{
    // Keeps the reader's own failure text off the screen. The captured text is dropped, and the
    // caller sees only empty settings.
    CStreamRedirect capture(CStreamRedirect::Stream::Err, CStreamRedirect::Target::Capture);
    try {
        return PeptideIndex::ReadIndexSettings(strMetaPath);
    } catch (const std::exception &) {
        return PeptideIndex::CIndexSettings();
    }
}

// What differs between the index a build replaced and the new one; empty when
// nothing that changes the peptides does. Indexes from before the settings
// were recorded are compared by what their meta head holds.
std::string ReplacedSettings(const PeptideIndex::_META_HEAD &stOld, const PeptideIndex::CIndexSettings &oldSettings,
                             const CBuildResult &result)
{
    // Without recorded settings the two heads are compared as printed text, so masses that agree
    // to two decimals count as equal and the enzyme, which the text leaves out, is not compared.
    if (oldSettings.Empty())
        return DescribeSettings(stOld) != DescribeSettings(result.stHead) ? DescribeSettings(stOld) : "";
    // Reads the new meta file from its final place, so this may be called only after the commit
    // and after result.strWorkDir has been set back to the database's folder.
    const PeptideIndex::CIndexSettings newSettings =
        ReadSettingsQuietly(PeptideIndex::MetaFileName(PeptideIndex::IndexStem(result.strWorkDir, result.stHead)));
    std::string str;
    for (const std::string &strChange : oldSettings.Differences(newSettings))
        str += (str.empty() ? "" : "; ") + strChange;
    return str;
}

// The head of the index this build is about to replace, if there is one.
bool ReadOldHead(const CBuildPlan &opt, PeptideIndex::_META_HEAD &stHead)
{
    const std::string strMeta = MetaName(opt);
    // The folder and the name are joined without a separator, so strWorkDir has to end with a
    // slash.
    if (access((opt.strWorkDir + strMeta).c_str(), F_OK) != 0)
        return false;
    PeptideIndex::CMetaReader meta;
    // An unreadable old meta file is no concern of this build.
    CStreamRedirect quiet(CStreamRedirect::Stream::Err, CStreamRedirect::Target::Discard);
    bool bRead = true;
    try {
        meta.Load(opt.strWorkDir, strMeta);
        meta.CloseFile();
        stHead = meta.GetMetaHead();
    } catch (const std::exception &) {
        // An unreadable index counts as none: RunIndexBuild then asks for no settings and the
        // summary says nothing of a replaced index.
        bRead = false;
    }
    return bRead;
}

// Peptides holding a residue that weighs 0 are silently light: say how many,
// and how to weigh them or leave them out.
void ReportWeightless(const CBuildPlan &opt, uint64_t lWeightless)
{
    if (lWeightless == 0)
        return;
    std::string strLetters, strNames;
    std::string strHow;
    try {
        PeptideIndex::CPepCalcFunc calc(opt.strAAPath);
        // Uses the same mass type as the build did, monoisotopic for a peptide-only one. Letters
        // come out in alphabetical order, whether or not the database holds them.
        for (char c = 'A'; c <= 'Z'; ++c)
            if (calc.GetfAAMass(c, opt.bPeptideOnly || opt.bMono) == 0.0)
                strLetters += c;
        strHow = calc.GetAAReport().HowToWeigh(strLetters);
    } catch (const std::exception &) {
        strHow = "give each such letter a mass";
    }
    // Joins the letters as in a sentence: "B", "B or Z", "B, X or Z".
    for (size_t i = 0; i < strLetters.size(); ++i)
        strNames += (i == 0 ? "" : i + 1 == strLetters.size() ? " or " : ", ") + std::string(1, strLetters[i]);
    const unsigned long long llCount = lWeightless;
    std::fflush(stdout); // after the summary
    if (opt.bSkipWeightless)
        std::fprintf(stderr, "IndexBuild: %llu generated peptides (counted per protein) hold %s, which weigh 0 in %s; "
                             "they were left out (--skip-weightless)\n",
                     llCount, strNames.c_str(), opt.strAAPath.c_str());
    else
        std::fprintf(stderr, "IndexBuild: %llu generated peptides (counted per protein) hold %s, which weigh 0 in %s, "
                             "and are indexed without their mass; to weigh them, copy the table, %s, and build with "
                             "--aa COPY; or leave them out with --skip-weightless\n",
                     llCount, strNames.c_str(), opt.strAAPath.c_str(), strHow.c_str());
}

void PrintSummary(const CBuildPlan &opt, const CBuildResult &result, double lfSeconds)
{
    uint64_t lBytes = 0;
    for (const std::string &s : result.vstrFiles)
        lBytes += FileSize(s);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    const PeptideIndex::_META_HEAD &h = result.stHead;
    std::printf("\n== IndexBuild summary\n");
    std::printf("database      %s (%s)\n", opt.strDatabase.c_str(), h.cDBName);
    std::printf("enzyme        %s, %s, up to %u missed cleavages\n", h.cEnzyme, CleaveWayTitle(opt.eWay),
                static_cast<unsigned>(h.tMissCleaveSites));
    // The upper length is IndexedMaxLength and not the head's, since the filter may have been
    // asked for one residue more than the index keeps.
    std::printf("filter        %u-%u residues, %.2f-%.2f Da, %s\n", h.tMinLength, IndexedMaxLength(opt), opt.lfMinMass,
                opt.lfMaxMass, h.bMono ? "monoisotopic" : "average");
    std::printf("flow          %s\n", opt.bPeptideOnly ? "peptide-only" : BuildFlowName(opt.eFlow));
    // Four bounds are three ranges. The test keeps an empty list from wrapping round to a huge
    // unsigned number.
    std::printf("ranges        %zu:", result.vdfRanges.size() > 1 ? result.vdfRanges.size() - 1 : 0);
    // Prints eight ranges at most. More than nine bounds means more than eight ranges, and the
    // dots below stand for the rest.
    for (size_t i = 0; i + 1 < result.vdfRanges.size() && i < 8; ++i)
        std::printf(" [%.2f, %.2f]", result.vdfRanges[i], result.vdfRanges[i + 1]);
    std::printf("%s\n", result.vdfRanges.size() > 9 ? " ..." : "");
    std::printf("peptides      %u generated, %u distinct\n", h.tPepSQNum, h.tUniquePepSQNum);
    if (result.bMass2Pep)
        std::printf("masses        %u distinct, in the mass-to-peptide index (%.2f s)\n", result.tMassNum,
                    result.lfMass2PepSeconds);
    std::printf("files         %zu in %s, %.1f MB\n", result.vstrFiles.size(), result.strWorkDir.c_str(),
                lBytes / 1e6);
    std::printf("meta file     %s\n", PeptideIndex::MetaFileName(PeptideIndex::IndexStem(result.strWorkDir, h)).c_str());
    if (!result.strReplaced.empty())
        std::printf("replaced      an index of the same name built with other settings: %s\n",
                    result.strReplaced.c_str());
    std::printf("time          %.2f s\n", lfSeconds);
    // Linux gives ru_maxrss in KiB, so dividing by 1024 makes it MiB. It is the peak of the whole
    // process, including whatever an in-process caller had used before.
    std::printf("peak memory   %.1f MB\n", ru.ru_maxrss / 1024.0);
}

} // namespace

namespace {
PeptideIndex::BuildProgressFn g_fnProgressHook; // set by an in-process caller
} // namespace

// One hook serves the whole process and is read without a lock, so it has to be set before
// RunIndexBuild starts. An empty function brings back the normal display.
void SetBuildProgressHook(PeptideIndex::BuildProgressFn fnHook) { g_fnProgressHook = std::move(fnHook); }

// Returns 0 on success, 2 when the arguments, the amino-acid table or the filter cannot be used,
// and 1 when writing the index or its FASTA file fails. Until the commit the new files stay in the
// staging folder, so an earlier index remains usable through a failure there.
int RunIndexBuild(int argc, char **argv)
{
    CBuildPlan opt;
    try {
        const CBuildArgs args = ParseBuildArgs(argc, argv);
        if (args.eAction == CBuildArgs::Action::Help) {
            PrintBuildUsage(stdout);
            return 0;
        }
        if (args.eAction == CBuildArgs::Action::Version) {
            suitetools::PrintVersion("IndexBuild");
            return 0;
        }
        // Split builds leave here, before a whole-build plan is made. Their own path does its
        // set-up, as RunFinish shows.
        if (IsSplitBuild(args))
            return RunSplitBuild(args);
        opt = MakeBuildPlan(args);
    } catch (const proteomics_sdk::CUsageError &e) {
        std::fprintf(stderr, "IndexBuild: %s\nTry 'IndexBuild --help'.\n", e.what());
        return 2;
    }
    for (const std::string &s : opt.vstrNotes)
        std::printf("IndexBuild: %s\n", s.c_str());
    if (!CheckAATable(opt.strAAPath))
        return 2;
    if (IndexedMaxLength(opt) < opt.tMaxLen)
        std::printf("IndexBuild: non-specific peptides are indexed up to %u residues\n", IndexedMaxLength(opt));
    CWrittenFasta writtenFasta; // removed again if the build fails
    if (opt.eKind != DatabaseKind::Fasta) {
        try {
            // From here the index is built from strFasta, while messages about the input go on
            // naming the file the user gave.
            const size_t tProteins = writtenFasta.Write(opt.strDatabase, opt.strFasta);
            if (!opt.bQuiet)
                std::printf("IndexBuild: %s holds %zu proteins of %s; the index refers to it\n", opt.strFasta.c_str(),
                            tProteins, opt.strDatabase.c_str());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "IndexBuild: %s\n", e.what());
            return 1;
        }
    }

    PeptideIndex::CPepFilter filter;
    try {
        SetUpFilter(opt, filter);
    } catch (const std::exception &) {
        return 2; // the filter has written its failure text
    }

    // Started after the FASTA file has been written, so the summary's time leaves out unpacking
    // and conversion.
    auto start = std::chrono::steady_clock::now();
    CBuildResult result;
    PeptideIndex::_META_HEAD stOld;
    // The old head and settings must be read now, because the commit puts the new meta file under
    // the same name.
    const bool bHadIndex = ReadOldHead(opt, stOld);
    const PeptideIndex::CIndexSettings oldSettings = bHadIndex ? ReadSettingsQuietly(opt.strWorkDir + MetaName(opt))
                                                               : PeptideIndex::CIndexSettings();
    // The new index is built aside and moved into place only when complete.
    const std::string strFastaPath = opt.eKind == DatabaseKind::Fasta ? opt.strDatabase : opt.strFasta;
    // Declared first, so it outlives the staging folder it removes when the build is interrupted.
    std::unique_ptr<CInterruptCleanup> pInterrupt;
    std::unique_ptr<CIndexStaging> pStaging;
    try {
        StageBesideDatabase(opt, strFastaPath.substr(strFastaPath.find_last_of('/') + 1), pInterrupt, pStaging);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "IndexBuild: %s\n", e.what());
        return 1;
    }
    // Differs from opt in the folder alone. opt keeps the final folder, which is needed for the
    // paths after the commit.
    CBuildPlan optStaged = opt;
    optStaged.strWorkDir = pStaging->Dir();
    {
        // The libraries write each level of a failure as it unwinds.
        CStreamRedirect capture(CStreamRedirect::Stream::Err, CStreamRedirect::Target::Capture);
        // The libraries' step lines go to the step log, and to the screen with --verbose;
        // a person sees one progress line per phase instead.
        const bool bTerminal = isatty(STDOUT_FILENO) != 0;
        try {
            CStreamRedirect silencer(CStreamRedirect::Stream::Out, CStreamRedirect::Target::Discard, !opt.bVerbose);
            CBuildDisplay display(silencer.Screen(), bTerminal);
            PeptideIndex::BuildProgressFn fnProgress;
            // With --verbose the libraries' own lines are on the screen, and progress lines would
            // mix with them; with a quiet plan fnProgress stays empty. A hook replaces either
            // choice, so an in-process caller gets progress even in a quiet build.
            if (!opt.bQuiet && !opt.bVerbose)
                fnProgress = [&](const PeptideIndex::CBuildProgress &st) { display.Show(st); };
            if (g_fnProgressHook)
                fnProgress = g_fnProgressHook;
            try {
                // The display has to end its line while silencer still holds the screen stream, so
                // it is finished here before the exception leaves the block. The plain throw keeps
                // the exception's type, by which the handlers below choose their message.
                Build(optStaged, filter, result, fnProgress);
            } catch (...) {
                display.Finish();
                throw;
            }
            display.Finish();
        } catch (const proteomics_sdk::CFormatLimitError &e) {
            // Handlers are tried in order, so the two special failures stand before the general
            // one. Each restores stderr first, or its own message would go into the capture and
            // not to the screen.
            capture.Restore();
            std::fprintf(stderr, "IndexBuild: %s; nothing was written\n", FormatLimitText(e.what()).c_str());
            return 1;
        } catch (const proteomics_sdk::CEmptyRangeError &e) {
            capture.Restore();
            // An empty range has two causes that call for different words. With no sequence at all
            // the null advice makes ReportBuildFailure write only the trace, and the message here
            // takes its place; otherwise the advice is about the filter.
            if (!HoldsSequence(strFastaPath)) {
                ReportBuildFailure(opt, capture.Text(), e.what(), nullptr);
                std::fprintf(stderr, "IndexBuild: %s holds no protein sequence: there is nothing to index.\n",
                             strFastaPath.c_str());
                return 1;
            }
            ReportBuildFailure(opt, capture.Text(), e.what(), EMPTY_RANGE_ADVICE);
            return 1;
        } catch (const std::exception &e) {
            capture.Restore();
            ReportBuildFailure(opt, capture.Text(), e.what(), BUILD_FAILED_ADVICE);
            return 1;
        }
        capture.Restore();
        std::fputs(capture.Text().c_str(), stderr); // warnings of a build that succeeded
    }
    // Done before the commit, so that both indexes are put in place together or not at all.
    if (opt.bMass2Pep) {
        try {
            WriteMass2Pep(opt, result);
        } catch (const std::exception &e) {
            // This library throws without writing: its text is shown here.
            std::fprintf(stderr, "%s\nIndexBuild: the mass-to-peptide index could not be written, so the new index "
                                 "was not put in place; %s\n",
                         e.what(), bHadIndex ? "the previous index is unchanged." : "no index was written.");
            return 1;
        }
    }
    try {
        const PeptideIndex::_META_HEAD &h = result.stHead;
        // Commit gets bare name stems, made with an empty folder; the files themselves are still
        // in the staging folder.
        const std::string strStem = PeptideIndex::IndexStem("", h);
        const std::string strMass2PepStem = PeptideIndex::Mass2PepIndexStem("", h);
        std::lock_guard<std::mutex> lock(pInterrupt->Guard()); // an interruption waits for the whole move
        pStaging->Commit(strStem, strMass2PepStem);
        // Swaps the folder by length: with staging folder "/d/tmp/", the path "/d/tmp/x.idx" loses
        // seven characters and becomes "/d/x.idx". The files are moved by now, and PrintSummary
        // needs the new paths to find their sizes.
        for (std::string &str : result.vstrFiles)
            str = opt.strWorkDir + str.substr(pStaging->Dir().size());
        result.strWorkDir = opt.strWorkDir;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "IndexBuild: %s\n", e.what());
        return 1;
    }
    // Stands after the commit and the change of result.strWorkDir, since the comparison opens the
    // new meta file there.
    if (bHadIndex)
        result.strReplaced = ReplacedSettings(stOld, oldSettings, result);
    // Each earlier return leaves the written FASTA file to be removed. Now the index in place
    // refers to it, so it has to stay.
    writtenFasta.Keep();
    double lfSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintSummary(opt, result, lfSeconds);
    ReportWeightless(opt, result.lWeightless);
    return 0;
}
