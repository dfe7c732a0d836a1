/*
 * Holds what the steps of a split build share: checking a job's command line, rebuilding the build
 * options from a plan, making sure the database is still the planned one, and running builder code
 * with its output held back. The options are not read from the plan's settings but parsed again
 * from its stored arguments, as if typed in the folder where the plan was made. Failures leave as
 * CJobFailure with a text meant for the user.
 */
#include "SplitJob.h"
#include "BuilderSetUp.h"
#include "Failures.h"
#include "FilePtr.h"
#include "LibraryErrors.h"
#include "StreamRedirect.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using proteomics_sdk::CUsageError;
using suitetools::CStreamRedirect;

void CheckJobArgs(const CBuildArgs &args, const char *szCommand)
{
    const std::set<std::string> setValue = {"--plan", "--range", "--threads"};
    const std::set<std::string> setFlag = {"--finish", "--quiet", "--verbose"};
    for (size_t i = 0; i < args.vstrArgs.size(); ++i) {
        const std::string &str = args.vstrArgs[i];
        if (setValue.count(str)) {
            // Steps over the option's value: in "--range 3 db.fasta" the 3 is skipped and db.fasta
            // is refused.
            ++i;
            continue;
        }
        if (setFlag.count(str))
            continue;
        throw CUsageError(std::string(szCommand) + " --plan PLAN.json takes no DATABASE or build option (the plan "
                          "holds them), not '" + str + "'");
    }
}

std::string Hex64(uint64_t l)
{
    char sz[24];
    // Always 16 digits, so 255 becomes "00000000000000ff"; the plan's database checksum is
    // compared with this form as text.
    std::snprintf(sz, sizeof sz, "%016" PRIx64, l);
    return sz;
}

uint64_t FileBytes(const std::string &strPath)
{
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0)
        throw CJobFailure("cannot read the database " + strPath + ": " + std::strerror(errno));
    return static_cast<uint64_t>(st.st_size);
}

std::string Absolute(const std::string &strPath)
{
    // Works on the text alone: "/data/../db/x.fasta" becomes "/db/x.fasta", links are not resolved
    // and the file need not exist.
    return fs::absolute(strPath).lexically_normal().string();
}

CBuildPlan ResolvePlan(const CPlanFile &plan, const CBuildArgs &args)
{
    // Relative paths in the options start where the plan was made; a machine
    // without that folder can still run a plan whose paths are absolute.
    const bool bInCwd = chdir(plan.strCwd.c_str()) == 0;
    std::vector<std::string> vstr = {"IndexBuild"};
    vstr.insert(vstr.end(), plan.vstrArguments.begin(), plan.vstrArguments.end());
    vstr.push_back(bInCwd ? plan.strDatabaseArg : plan.strDatabasePath);
    // These pointers lead into the strings of vstr, which must not change until the parsing is
    // done.
    std::vector<char *> vsz;
    for (std::string &str : vstr)
        vsz.push_back(str.data());
    try {
        CBuildPlan opt = MakeBuildPlan(ParseBuildArgs(static_cast<int>(vsz.size()), vsz.data()));
        // Threads and verbosity belong to the job, not the plan; they are the build options that
        // CheckJobArgs lets through.
        opt.tThreads = args.tThreads;
        opt.bQuiet = args.bQuiet;
        opt.bVerbose = args.bVerbose;
        return opt;
    } catch (const CUsageError &e) {
        // The options came from the plan and not from this command line, so the usage error
        // becomes a job failure.
        throw CJobFailure(std::string("the plan's build cannot run here: ") + e.what() +
                          (bInCwd ? "" : " (relative paths start in " + plan.strCwd + ", the folder the plan was made "
                                         "in, which this machine does not have)"));
    }
}

std::string IndexedFastaFile(const CBuildPlan &opt)
{
    if (!opt.strAlias.empty())
        return opt.strAlias;
    // Without a "/" the search gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    return opt.strDatabase.substr(opt.strDatabase.find_last_of('/') + 1);
}

void CheckDatabaseSize(const CPlanFile &plan)
{
    // Needs no reading of the file, but misses an edit that keeps the length;
    // CheckDatabaseChecksum finds changed residues after the load.
    const uint64_t lSize = FileBytes(plan.strDatabasePath);
    if (lSize != plan.lDatabaseSize)
        throw CJobFailure("the database " + plan.strDatabasePath + " has changed since the plan was made: " +
                          std::to_string(lSize) + " bytes now, " + std::to_string(plan.lDatabaseSize) +
                          " in the plan; make the plan again and rerun every range");
}

void CheckDatabaseChecksum(const CPlanFile &plan, const PeptideIndex::CPeptide2ProDatCreater &creater)
{
    const std::string strNow = Hex64(creater.GetProteinReader()->GetResidueChecksum());
    if (strNow != plan.strDatabaseChecksum)
        throw CJobFailure("the database " + plan.strDatabasePath + " has changed since the plan was made: checksum " +
                          strNow + " now, " + plan.strDatabaseChecksum +
                          " in the plan; make the plan again and rerun every range");
}

void Quietly(const CBuildPlan &opt, const std::function<void()> &fn)
{
    // Outside the try, so the handlers can still read the captured text. After a success that text
    // is dropped.
    CStreamRedirect capture(CStreamRedirect::Stream::Err, CStreamRedirect::Target::Capture);
    try {
        // Inside the try, so standard output is back before any handler runs.
        CStreamRedirect silencer(CStreamRedirect::Stream::Out, CStreamRedirect::Target::Discard, !opt.bVerbose);
        fn();
    } catch (const proteomics_sdk::CFormatLimitError &e) {
        capture.Restore();
        throw CJobFailure(FormatLimitText(e.what()) + "; nothing was written");
    } catch (const CJobFailure &) {
        throw;
    } catch (const std::exception &e) {
        // Restored first, or the trace printed below would go into the capture instead of to the
        // screen.
        capture.Restore();
        if (proteomics_sdk::CFilePtr fpLog = proteomics_sdk::OpenFilePtr("Peptide2ProDatCreaterDebug.txt", "a"))
            std::fprintf(fpLog.get(), "\nThe job failed:\n%s%s\n", capture.Text().c_str(), e.what());
        if (opt.bVerbose)
            std::fprintf(stderr, "%s%s\n", capture.Text().c_str(), e.what());
        throw CJobFailure(suitetools::InnermostFailure(e.what()) +
                          " (the whole trace is in Peptide2ProDatCreaterDebug.txt)");
    }
}

void LoadDatabase(PeptideIndex::CPeptide2ProDatCreater &creater, const CBuildPlan &opt, const std::string &strDir)
{
    // RunRange calls this after ConfigureMainBuilder and asks for the checksum only afterwards.
    creater.Load(strDir.c_str(), opt.strDBName.c_str(), opt.enzyme.m_strName.c_str(), opt.bMono,
                 ProteinIndex::Protein_Random_Index_Memory);
}
