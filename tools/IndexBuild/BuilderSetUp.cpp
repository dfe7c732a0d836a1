/*
 * Carries a plan's settings into the peptide filter and the main builder, and prepares the
 * surroundings of a build: the alias link, the staging folder with its interrupt cleanup, and
 * checks of the sequence file and the residue table. The length limit is computed in one place and
 * shared by the filter and by the reported maximum, so the two stay in step. Setup problems with
 * the link are thrown, while table problems are printed and returned as false.
 */
#include <peptideindex/tools/IndexBuild/BuilderSetUp.h>
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/tools/common/LibraryErrors.h>
#include <peptideindex/tools/IndexBuild/IndexStaging.h>
#include <peptideindex/tools/IndexBuild/InterruptCleanup.h>
#include <peptideindex/tools/IndexBuild/ModeNames.h>
#include <peptideindex/chemistry/PepCalcFunc.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <algorithm>
#include <thread>

uint32_t FilterMaxLength(const CBuildPlan &opt)
{
    // Non-specific digestion gives the filter one residue more than asked, capped at
    // MAX_PEP_LENGTH. Where the cap allows, a maximum of 30 becomes 31 here and IndexedMaxLength
    // returns 30.
    return opt.eWay == PeptideIndex::CleaveWay::Non ? std::min(opt.tMaxLen + 1, PeptideIndex::CPepFilter::MAX_PEP_LENGTH)
                                                    : opt.tMaxLen;
}

uint32_t IndexedMaxLength(const CBuildPlan &opt)
{
    // Takes the extra residue off again. When the cap applied, the result is MAX_PEP_LENGTH - 1,
    // one less than the user asked for.
    return opt.eWay == PeptideIndex::CleaveWay::Non ? FilterMaxLength(opt) - 1 : opt.tMaxLen;
}

void SetUpFilter(const CBuildPlan &opt, PeptideIndex::CPepFilter &filter)
{
    filter.SetMaxMissedClvg(opt.tMissed);
    filter.SetMinPepLength(opt.tMinLen);
    filter.SetMaxPepLength(FilterMaxLength(opt));
    filter.SetMinPepMass(opt.lfMinMass);
    filter.SetMaxPepMass(opt.lfMaxMass);
}

namespace {

// A test hook: "name=maximum[,name=maximum]" (the names a plan lists under
// "limits") stands small maxima in for the format's, so that tests reach
// each limit without gigabytes. Unknown names are ignored.
PeptideIndex::CFormatMaxima TestMaxima(const char *sz)
{
    using PeptideIndex::EFormatLimit;
    // Starts from the format's own maxima, so a limit not named in the string keeps its real
    // value.
    PeptideIndex::CFormatMaxima st;
    const std::pair<EFormatLimit, uint64_t PeptideIndex::CFormatMaxima::*> kFields[] = {
        {EFormatLimit::ResidueSpace, &PeptideIndex::CFormatMaxima::lResidueSpace},
        {EFormatLimit::Peptides, &PeptideIndex::CFormatMaxima::lPeptides},
        {EFormatLimit::ListBytes, &PeptideIndex::CFormatMaxima::lListBytes},
        {EFormatLimit::Ranges, &PeptideIndex::CFormatMaxima::lRanges}};
    std::string str = sz;
    for (size_t tAt = 0; tAt < str.size();) {
        size_t tEnd = str.find(',', tAt);
        if (tEnd == std::string::npos)
            tEnd = str.size();
        const std::string strItem = str.substr(tAt, tEnd - tAt);
        const size_t tEq = strItem.find('=');
        // Compares everything before "=" with the full limit name, so a prefix does not match.
        // Text that is not a number reads as 0, and a repeated name takes its last value.
        for (const auto &field : kFields)
            if (tEq != std::string::npos && strItem.compare(0, tEq, PeptideIndex::FormatLimitName(field.first)) == 0)
                st.*field.second = std::strtoull(strItem.c_str() + tEq + 1, nullptr, 10);
        // Steps over the comma. After the last item tEnd is the string's size, so tAt passes it
        // and the loop ends.
        tAt = tEnd + 1;
    }
    return st;
}

} // namespace

PeptideIndex::CFormatMaxima FormatMaxima()
{
    const char *sz = std::getenv("INDEXBUILD_TEST_FORMAT_MAXIMA");
    // An empty variable also yields the unchanged maxima, as the parsing loop then has nothing to
    // read.
    return sz ? TestMaxima(sz) : PeptideIndex::CFormatMaxima();
}

void ConfigureMainBuilder(PeptideIndex::CPeptide2ProDatCreater &creater, const CBuildPlan &opt,
                          PeptideIndex::CPepFilter &filter)
{
    creater.SetFormatMaxima(FormatMaxima());
    creater.SetAAListPath(opt.strAAPath);
    creater.SetEnzyme(opt.enzyme);
    // Passed by address: the caller keeps the object and must keep it alive while the builder may
    // use it.
    creater.SetFilter(&filter);
    creater.SetMaxMemorySize(opt.tMemoryMiB * 1048576u);
    creater.SetSkipWeightless(opt.bSkipWeightless);
    creater.SetCleaveWay(CleaveWayNumber(opt.eWay));
    creater.SetOutTxt(opt.tDump);
    // hardware_concurrency may return 0 when the count is unknown; the max keeps at least one
    // thread.
    creater.SetThreads(opt.tThreads ? opt.tThreads : std::max(1u, std::thread::hardware_concurrency()));
}

// The link strAlias -> strTarget beside the database, through which a named
// index finds its proteins. An existing link to the same file is kept;
// anything else under that name is not touched.
void MakeAlias(const std::string &strWorkDir, const std::string &strAlias, const std::string &strTarget)
{
    namespace fs = std::filesystem;
    const fs::path alias = strWorkDir + strAlias;
    std::error_code ec;
    // Tested before exists(), which follows links and would report a dangling one as absent. Such
    // a link fails the equivalence test and is refused.
    if (fs::is_symlink(alias, ec)) {
        if (fs::equivalent(alias, strWorkDir + strTarget, ec))
            return;
        throw std::runtime_error(alias.string() + " links to another file; remove it or choose another --name");
    }
    if (fs::exists(alias, ec))
        throw std::runtime_error(alias.string() + " exists and is no link to the database; remove it or choose "
                                 "another --name");
    // The target is a bare file name, which the system resolves from the link's own folder, so the
    // pair still works if the folder moves.
    fs::create_symlink(strTarget, alias, ec);
    if (ec)
        throw std::runtime_error("cannot create the link " + alias.string() + ": " + ec.message());
}

// The meta file name of the index this build writes.
void StageBesideDatabase(const CBuildPlan &opt, std::string strFastaFile, std::unique_ptr<CInterruptCleanup> &pInterrupt,
                         std::unique_ptr<CIndexStaging> &pStaging)
{
    if (!opt.strAlias.empty()) {
        MakeAlias(opt.strWorkDir, opt.strAlias, strFastaFile);
        // From here on the alias stands in for the database file, so staging works with the name
        // the index refers to.
        strFastaFile = opt.strAlias;
    }
    pStaging = std::make_unique<CIndexStaging>(opt.strWorkDir, strFastaFile);
    // Comes second because it needs the folder of the staging object. Both are handed to the
    // caller, whose pointers decide how long they live.
    pInterrupt = std::make_unique<CInterruptCleanup>(pStaging->Dir());
}

// Stops at the first line that is neither a header nor blank, so a large database is normally not
// read through.
bool HoldsSequence(const std::string &strPath)
{
    std::ifstream in(strPath);
    std::string strLine;
    while (std::getline(in, strLine))
        if (!strLine.empty() && strLine[0] != '>' && strLine.find_first_not_of(" \t\r") != std::string::npos)
            return true;
    // Reaching the end means no sequence was found. A file that could not be opened or read has no
    // end-of-file flag and returns true, so it is not mistaken for an empty one.
    return !in.eof();
}

std::string MetaName(const CBuildPlan &opt)
{
    // Peptide-only builds are monoisotopic, whatever the mass setting says.
    const bool bMono = opt.bPeptideOnly || opt.bMono;
    return PeptideIndex::MetaFileName(PeptideIndex::IndexStem("", opt.strDBName, opt.enzyme.m_strName, bMono));
}

// The table reader falls back silently on what it cannot read; say so, and
// refuse a file from which nothing was read or that gives a mass no residue
// has (an index of wrong masses).
bool CheckAATable(const std::string &strPath)
{
    // A calculator used just for this check: the table is loaded once here to obtain its report.
    PeptideIndex::CPepCalcFunc calc;
    try {
        calc.SetAAPath(strPath);
        calc.SetMapAA();
    } catch (const std::exception &) {
        return false; // the failure text is on the error stream
    }
    const PeptideIndex::CAATableReport &report = calc.GetAAReport();
    // Printed before the empty-table test, so the user sees which lines were passed over even when
    // nothing was read.
    for (const std::string &str : report.vstrUnused)
        std::fprintf(stderr, "IndexBuild: %s: %s\n", strPath.c_str(), str.c_str());
    if (report.tEntries == 0) {
        std::fprintf(stderr, "IndexBuild: no residue entry could be read from %s (not an aa.ini with an [aa] "
                             "section and nameN keys?)\nTry 'IndexBuild --help'.\n", strPath.c_str());
        return false;
    }
    for (const std::string &str : report.vstrProblems)
        std::fprintf(stderr, "IndexBuild: %s: %s\n", strPath.c_str(), str.c_str());
    for (const std::string &str : report.vstrRefused)
        std::fprintf(stderr, "IndexBuild: %s: %s; correct that line, nothing was built\n", strPath.c_str(),
                     str.c_str());
    // Unused lines and problems are warnings; of the report's lists, refused entries alone stop
    // the build.
    return report.vstrRefused.empty();
}


std::string FormatLimitText(const std::string &strTrace)
{
    const std::string str = suitetools::InnermostFailure(strTrace);
    // "Step() too many peptides" has the marker at 4, and skipping its 3 characters leaves "too
    // many peptides". Text without the marker is returned whole.
    const size_t tAt = str.find("() "); // the step's name first
    return tAt == std::string::npos ? str : str.substr(tAt + 3);
}
