#include "SplitBuild.h"
#include "BuildPlan.h"
#include "BuilderSetUp.h"
#include "Failures.h"
#include "IndexFileNames.h"
#include "IndexRecordIO.h"
#include "IndexStaging.h"
#include "InterruptCleanup.h"
#include "JobFolder.h"
#include "LibraryErrors.h"
#include "MMapMass2PepIndexWriter.h"
#include "Mass2PepFiles.h"
#include "FilePtr.h"
#include "MetaCreater.h"
#include "ModeNames.h"
#include "PlanFile.h"
#include "RangeResult.h"
#include "StreamRedirect.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using proteomics_sdk::CUsageError;
using suitetools::CStreamRedirect;

namespace {

// A failure of a job, told in one line (exit 1).
class CJobFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const char *const FLAGS[] = {"--peptide-only", "--quiet",   "--verbose", "--mass2pep", "--skip-weightless",
                             "--average",      "--n-term", "--finish"};

bool IsFlag(const std::string &str)
{
    for (const char *sz : FLAGS)
        if (str == sz)
            return true;
    return str == "--help" || str == "--version" || str == "-h";
}

bool IsOption(const std::string &str)
{
    return str.size() > 2 && str.compare(0, 2, "--") == 0;
}

// The build's options as given, without what only one job concerns.
std::vector<std::string> BuildOptions(const std::vector<std::string> &vstrArgs)
{
    const std::set<std::string> setJobOnly = {"--plan", "--threads", "--quiet", "--verbose"};
    std::vector<std::string> vstr;
    for (size_t i = 0; i < vstrArgs.size(); ++i) {
        const std::string &str = vstrArgs[i];
        if (!IsOption(str))
            continue; // the database
        const bool bValue = !IsFlag(str);
        if (!setJobOnly.count(str)) {
            vstr.push_back(str);
            if (bValue && i + 1 < vstrArgs.size())
                vstr.push_back(vstrArgs[i + 1]);
        }
        if (bValue)
            ++i;
    }
    return vstr;
}

// --range and --finish take the plan and what only the job concerns.
void CheckJobArgs(const CBuildArgs &args, const char *szCommand)
{
    const std::set<std::string> setValue = {"--plan", "--range", "--threads"};
    const std::set<std::string> setFlag = {"--finish", "--quiet", "--verbose"};
    for (size_t i = 0; i < args.vstrArgs.size(); ++i) {
        const std::string &str = args.vstrArgs[i];
        if (setValue.count(str)) {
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
    return fs::absolute(strPath).lexically_normal().string();
}

// The build as the plan's command line resolves it, from the folder it was given in.
CBuildPlan ResolvePlan(const CPlanFile &plan, const CBuildArgs &args)
{
    if (chdir(plan.strCwd.c_str()) != 0)
        throw CJobFailure("cannot enter " + plan.strCwd + ", the folder the plan was made in (relative paths of its "
                          "options start there): " + std::strerror(errno));
    std::vector<std::string> vstr = {"IndexBuild"};
    vstr.insert(vstr.end(), plan.vstrArguments.begin(), plan.vstrArguments.end());
    vstr.push_back(plan.strDatabaseArg);
    std::vector<char *> vsz;
    for (std::string &str : vstr)
        vsz.push_back(str.data());
    try {
        CBuildPlan opt = MakeBuildPlan(ParseBuildArgs(static_cast<int>(vsz.size()), vsz.data()));
        opt.tThreads = args.tThreads;
        opt.bQuiet = args.bQuiet;
        opt.bVerbose = args.bVerbose;
        return opt;
    } catch (const CUsageError &e) {
        throw CJobFailure(std::string("the plan's build cannot run here: ") + e.what());
    }
}

// The file name the index refers to its database by (a link beside it for --name).
std::string IndexedFastaFile(const CBuildPlan &opt)
{
    if (!opt.strAlias.empty())
        return opt.strAlias;
    return opt.strDatabase.substr(opt.strDatabase.find_last_of('/') + 1);
}

void CheckDatabaseSize(const CPlanFile &plan)
{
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

// Runs a library step with its screen lines in the step log (and on the screen
// with --verbose); a failure becomes one line.
void Quietly(const CBuildPlan &opt, const std::function<void()> &fn)
{
    CStreamRedirect capture(CStreamRedirect::Stream::Err, CStreamRedirect::Target::Capture);
    try {
        CStreamRedirect silencer(CStreamRedirect::Stream::Out, CStreamRedirect::Target::Discard, !opt.bVerbose);
        fn();
    } catch (const proteomics_sdk::CFormatLimitError &e) {
        capture.Restore();
        throw CJobFailure(FormatLimitText(e.what()) + "; nothing was written");
    } catch (const CJobFailure &) {
        throw;
    } catch (const std::exception &e) {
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
    creater.Load(strDir.c_str(), opt.strDBName.c_str(), opt.enzyme.m_strName.c_str(), opt.bMono,
                 ProteinIndex::Protein_Random_Index_Memory);
}

std::string SettingsJson(const CBuildPlan &opt)
{
    nlohmann::json j;
    j["index_name"] = opt.strDBName;
    j["enzyme"] = {{"name", opt.enzyme.m_strName},
                   {"cleave", opt.enzyme.m_strCleave},
                   {"no_cleave", opt.enzyme.m_strNotCleave},
                   {"n_term", opt.enzyme.m_bNTerm}};
    j["cleave_way"] = CleaveWayName(opt.eWay);
    j["missed"] = opt.tMissed;
    j["min_len"] = opt.tMinLen;
    j["max_len"] = IndexedMaxLength(opt);
    j["min_mass"] = opt.lfMinMass;
    j["max_mass"] = opt.lfMaxMass;
    j["mass"] = opt.bMono ? "mono" : "average";
    j["flow"] = BuildFlowName(opt.eFlow);
    j["memory_mib"] = opt.tMemoryMiB;
    j["aa_table"] = opt.strAAPath;
    j["skip_weightless"] = opt.bSkipWeightless;
    j["mass2pep"] = opt.bMass2Pep;
    j["name"] = opt.strIndexName;
    return j.dump();
}

// --- the plan -------------------------------------------------------------

int RunPlan(const CBuildArgs &args)
{
    if (args.tDump != 0 || args.bPeptideOnly)
        throw CUsageError(std::string(args.bPeptideOnly ? "--peptide-only" : "--dump") +
                          " cannot be split into jobs; build it in one process (without --plan)");
    const CBuildPlan opt = MakeBuildPlan(args);
    const fs::path planDir = fs::path(Absolute(args.strPlanPath)).parent_path();
    if (!fs::is_directory(planDir))
        throw CUsageError("--plan " + args.strPlanPath + ": the folder " + planDir.string() + " does not exist");
    if (opt.eKind != DatabaseKind::Fasta)
        throw CUsageError("a plan needs a FASTA database, not " + opt.strDatabase +
                          "; write it out first (SeqConvert " + opt.strDatabase + " " + opt.strDBName + ".fasta)");
    if (!CheckAATable(opt.strAAPath))
        return 2;
    PeptideIndex::CPepFilter filter;
    try {
        SetUpFilter(opt, filter);
    } catch (const std::exception &) {
        return 2; // the filter has written its failure text
    }
    CPlanFile plan;
    std::random_device rd;
    plan.strId = Hex64((uint64_t(rd()) << 32) ^ rd() ^
                       uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
    plan.vstrArguments = BuildOptions(args.vstrArgs);
    plan.strCwd = fs::current_path().string();
    plan.strDatabaseArg = opt.strDatabase;
    plan.strDatabasePath = Absolute(opt.strDatabase);
    plan.lDatabaseSize = FileBytes(plan.strDatabasePath);
    plan.strMeta = Absolute(opt.strWorkDir + MetaName(opt));
    plan.strWorkDir = Absolute(DefaultWorkDir(args.strPlanPath));
    plan.strSettingsJson = SettingsJson(opt);
    const std::string strPlanDir = fs::path(Absolute(args.strPlanPath)).parent_path().string();
    std::unique_ptr<CJobFolder> pFolder;
    try {
        pFolder = std::make_unique<CJobFolder>(strPlanDir, "plan." + fs::path(args.strPlanPath).filename().string(),
                                               IndexedFastaFile(opt), plan.strDatabasePath);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    PeptideIndex::CPeptide2ProDatCreater creater;
    Quietly(opt, [&] {
        ConfigureMainBuilder(creater, opt, filter);
        LoadDatabase(creater, opt, pFolder->Dir());
        creater.PlanRanges(BuildFlowNumber(opt.eFlow));
        plan.strDatabaseChecksum = Hex64(creater.GetProteinReader()->GetResidueChecksum());
    });
    const std::vector<double> &vdf = creater.GetMassRanges();
    const std::vector<uint64_t> vlPeptides = creater.GetRangePeptides();
    for (size_t k = 0; k + 1 < vdf.size(); ++k) {
        CPlanRange r;
        r.k = static_cast<uint32_t>(k);
        r.lfMassLo = vdf[k];
        r.lfMassHi = vdf[k + 1];
        r.lPeptides = vlPeptides[k];
        r.lBytes = r.lPeptides * (PeptideIndex::PEP_EX_RECORD_SIZE + PeptideIndex::LIST_BYTES_PER_PEPTIDE);
        plan.vRanges.push_back(r);
    }
    plan.vLimits = creater.GetFormatLimits();
    try {
        WritePlanFile(args.strPlanPath, plan);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    std::printf("IndexBuild: wrote the plan %s: %zu mass range(s); build each with --range K (0 to %zu), then "
                "--finish\n",
                args.strPlanPath.c_str(), plan.vRanges.size(), plan.vRanges.size() - 1);
    return 0;
}

// --- one range --------------------------------------------------------------

int RunRange(const CBuildArgs &args)
{
    CheckJobArgs(args, ("--range " + std::to_string(args.tRange)).c_str());
    CPlanFile plan;
    try {
        plan = ReadPlanFile(args.strPlanPath);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    const uint32_t k = args.tRange;
    if (k >= plan.vRanges.size())
        throw CUsageError("--range " + std::to_string(k) + ": the plan " + args.strPlanPath + " has " +
                          std::to_string(plan.vRanges.size()) + " mass range(s), 0 to " +
                          std::to_string(plan.vRanges.size() - 1));
    const CBuildPlan opt = ResolvePlan(plan, args);
    CheckDatabaseSize(plan);
    std::error_code ec;
    fs::create_directories(plan.strWorkDir, ec);
    if (ec)
        throw CJobFailure("cannot create the work folder " + plan.strWorkDir + ": " + ec.message());
    // Not done until this run writes it again.
    fs::remove(plan.strWorkDir + "/" + RangeResultName(k), ec);

    PeptideIndex::CPepFilter filter;
    SetUpFilter(opt, filter);
    CRangeResult result;
    result.k = k;
    result.strPlanId = plan.strId;
    result.lfMassLo = plan.vRanges[k].lfMassLo;
    result.lfMassHi = plan.vRanges[k].lfMassHi;
    result.strDatabaseChecksum = plan.strDatabaseChecksum;
    auto start = std::chrono::steady_clock::now();
    // Declared first, so it outlives the folder it removes when the job is interrupted.
    std::unique_ptr<CInterruptCleanup> pInterrupt;
    std::unique_ptr<CJobFolder> pFolder;
    try {
        pFolder = std::make_unique<CJobFolder>(plan.strWorkDir, "range-" + std::to_string(k), IndexedFastaFile(opt),
                                               plan.strDatabasePath);
        pInterrupt = std::make_unique<CInterruptCleanup>(pFolder->Dir());
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    PeptideIndex::CPeptide2ProDatCreater creater;
    Quietly(opt, [&] {
        ConfigureMainBuilder(creater, opt, filter);
        LoadDatabase(creater, opt, pFolder->Dir());
        CheckDatabaseChecksum(plan, creater);
        result.stItem = creater.WriteRange(BuildFlowNumber(opt.eFlow), PlanBounds(plan), k);
        result.lWeightless = creater.GetWeightlessPeptides();
        if (opt.bMass2Pep) {
            // Identifiers from 0: the finish moves them by the ranges before this one.
            const PeptideIndex::_META_HEAD &h = creater.GetMetaCreater().GetMetaHead();
            PeptideIndex::CMMapMass2PepIndexWriter writer;
            writer.SetCounterLines(false);
            writer.SetListings(false);
            result.stItem.tUniqueMassNum = writer.WriteRangePair(
                PeptideIndex::RangeFileName(PeptideIndex::IndexStem(pFolder->Dir(), h), k, PeptideIndex::ERangeFile::PepEx),
                result.stItem.tUniquePepSQNum, true, PeptideIndex::Mass2PepStem(pFolder->Dir(), h, int(k)), 0);
        }
    });
    try {
        std::lock_guard<std::mutex> lock(pInterrupt->Guard());
        for (const std::string &strName : pFolder->Files()) {
            result.vFiles.push_back(DescribeFile(pFolder->Dir(), strName));
            fs::rename(pFolder->Dir() + strName, plan.strWorkDir + "/" + strName, ec);
            if (ec)
                throw CJobFailure("cannot move " + strName + " into " + plan.strWorkDir + ": " + ec.message());
        }
        WriteRangeResult(plan.strWorkDir + "/" + RangeResultName(k), result);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    if (!opt.bQuiet)
        std::printf("IndexBuild: range %u of %zu: %u peptides, %u distinct, %.2f s -> %s/%s\n", k, plan.vRanges.size(),
                    result.stItem.tPepSQNum, result.stItem.tUniquePepSQNum,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    plan.strWorkDir.c_str(), RangeResultName(k).c_str());
    return 0;
}

// --- the finish -------------------------------------------------------------

const char *const MISSING_RESULT = "not done";

// What is wrong with range k's result; empty when it is done.
std::string CheckRange(const CPlanFile &plan, uint32_t k, CRangeResult &result)
{
    const std::string strResult = plan.strWorkDir + "/" + RangeResultName(k);
    if (!fs::exists(strResult))
        return MISSING_RESULT;
    try {
        result = ReadRangeResult(strResult);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    if (result.k != k || result.strPlanId != plan.strId || result.lfMassLo != plan.vRanges[k].lfMassLo || result.lfMassHi != plan.vRanges[k].lfMassHi ||
        result.strDatabaseChecksum != plan.strDatabaseChecksum)
        return RangeResultName(k) + " was written for another plan (was the plan made again?)";
    for (const CRangeFileEntry &f : result.vFiles) {
        const std::string strPath = plan.strWorkDir + "/" + f.strName;
        struct stat st;
        if (stat(strPath.c_str(), &st) != 0)
            return f.strName + " is missing";
        if (static_cast<uint64_t>(st.st_size) != f.lSize)
            return f.strName + " has " + std::to_string(st.st_size) + " bytes, " + RangeResultName(k) + " says " +
                   std::to_string(f.lSize);
        if (FileChecksum(strPath) != f.strChecksum)
            return f.strName + " does not have the checksum " + RangeResultName(k) + " records";
    }
    return "";
}

// The dat file of a range's mass-to-peptide pair holds its peptides'
// identifiers, which continue those of the ranges before it.
void MoveIdentifiers(const std::string &strDat, uint32_t tFirstID, uint32_t tRecords)
{
    // A new file renamed over the linked one: the work folder's copy stays as the range wrote it.
    const std::string strTmp = strDat + ".tmp";
    proteomics_sdk::CFilePtr fp = proteomics_sdk::OpenFilePtr(strTmp, "wb");
    bool bWritten = fp != nullptr;
    std::vector<unsigned char> vc;
    for (uint32_t i = 0; bWritten && i < tRecords;) {
        vc.clear();
        for (const uint32_t tEnd = std::min<uint64_t>(tRecords, uint64_t(i) + (1u << 18)); i < tEnd; ++i) {
            const uint32_t t = tFirstID + i;
            for (int b = 0; b < 4; ++b)
                vc.push_back(static_cast<unsigned char>(t >> (8 * b)));
        }
        bWritten = std::fwrite(vc.data(), 1, vc.size(), fp.get()) == vc.size();
    }
    if (!bWritten || !proteomics_sdk::CloseFilePtr(fp) || std::rename(strTmp.c_str(), strDat.c_str()) != 0) {
        const std::string strError = std::strerror(errno);
        std::remove(strTmp.c_str());
        throw CJobFailure("cannot write " + strDat + ": " + strError);
    }
}

int RunFinish(const CBuildArgs &args)
{
    CheckJobArgs(args, "--finish");
    CPlanFile plan;
    try {
        plan = ReadPlanFile(args.strPlanPath);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    const std::string strPlanAbs = Absolute(args.strPlanPath);
    const CBuildPlan opt = ResolvePlan(plan, args);
    if (!fs::exists(plan.strWorkDir) && fs::exists(plan.strMeta))
        throw CJobFailure("nothing to finish: the work folder " + plan.strWorkDir + " is gone and " + plan.strMeta +
                          " is there (finished already?); to build again, make a new plan");
    std::vector<CRangeResult> vResults(plan.vRanges.size());
    std::string strProblems, strRanges, strMissing;
    for (uint32_t k = 0; k < plan.vRanges.size(); ++k) {
        const std::string strProblem = CheckRange(plan, k, vResults[k]);
        if (strProblem.empty())
            continue;
        const std::string strK = std::to_string(k);
        strRanges += (strRanges.empty() ? "" : ", ") + strK;
        if (strProblem == MISSING_RESULT)
            strMissing += (strMissing.empty() ? "" : ", ") + strK;
        else
            strProblems += "; range " + strK + ": " + strProblem;
    }
    if (!strRanges.empty())
        throw CJobFailure("the index was not finished" +
                          (strMissing.empty() ? "" : ": range(s) " + strMissing + " not done (no range-K.json)") +
                          strProblems + ". Rerun 'IndexBuild --range K --plan " + strPlanAbs + "' for K = " +
                          strRanges + ", then 'IndexBuild --finish --plan " + strPlanAbs + "'");
    CheckDatabaseSize(plan);

    PeptideIndex::CPepFilter filter;
    SetUpFilter(opt, filter);
    std::string strFastaFile = opt.strDatabase.substr(opt.strDatabase.find_last_of('/') + 1);
    std::unique_ptr<CInterruptCleanup> pInterrupt;
    std::unique_ptr<CIndexStaging> pStaging;
    try {
        if (!opt.strAlias.empty()) {
            MakeAlias(opt.strWorkDir, opt.strAlias, strFastaFile);
            strFastaFile = opt.strAlias;
        }
        pStaging = std::make_unique<CIndexStaging>(opt.strWorkDir, strFastaFile);
        pInterrupt = std::make_unique<CInterruptCleanup>(pStaging->Dir());
        // Linked, not moved: a finish that fails leaves every range done.
        std::error_code ec;
        for (const CRangeResult &r : vResults)
            for (const CRangeFileEntry &f : r.vFiles) {
                const std::string strFrom = plan.strWorkDir + "/" + f.strName, strTo = pStaging->Dir() + f.strName;
                fs::create_hard_link(strFrom, strTo, ec);
                if (ec)
                    fs::copy_file(strFrom, strTo, ec);
                if (ec)
                    throw CJobFailure("cannot copy " + strFrom + " into " + pStaging->Dir() + ": " + ec.message());
            }
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    PeptideIndex::CPeptide2ProDatCreater creater;
    std::vector<PeptideIndex::_META_ITEM> vstItems;
    uint64_t lWeightless = 0;
    for (const CRangeResult &r : vResults) {
        vstItems.push_back(r.stItem);
        vstItems.back().tUniqueMassNum = 0; // counted in the meta file as the mass-to-peptide pairs are
        lWeightless += r.lWeightless;
    }
    Quietly(opt, [&] {
        ConfigureMainBuilder(creater, opt, filter);
        LoadDatabase(creater, opt, pStaging->Dir());
        CheckDatabaseChecksum(plan, creater);
        creater.WriteMetaOfRanges(PlanBounds(plan), vstItems);
        if (!opt.bMass2Pep)
            return;
        const PeptideIndex::_META_HEAD &h = creater.GetMetaCreater().GetMetaHead();
        PeptideIndex::CMetaCreater meta;
        meta.Load(pStaging->Dir(), h.cDBName, h.cEnzyme);
        meta.SetMetaHead(h);
        meta.SetMetaItems(vstItems);
        uint32_t tFirstID = 0, tMasses = 0;
        for (size_t k = 0; k < vResults.size(); ++k) {
            const PeptideIndex::_META_ITEM &item = vResults[k].stItem;
            if (k > 0)
                MoveIdentifiers(PeptideIndex::Mass2PepStem(pStaging->Dir(), h, int(k)) + PeptideIndex::MASS2PEP_DAT_EXT,
                                tFirstID, item.tUniquePepSQNum);
            meta.WriteMetaItemMass(int(k), item.tUniqueMassNum);
            tFirstID += item.tUniquePepSQNum;
            tMasses += item.tUniqueMassNum;
        }
        meta.WriteTotalMass(tMasses);
    });
    const PeptideIndex::_META_HEAD &h = creater.GetMetaCreater().GetMetaHead();
    try {
        std::lock_guard<std::mutex> lock(pInterrupt->Guard()); // an interruption waits for the whole move
        pStaging->Commit(PeptideIndex::IndexStem("", h), PeptideIndex::Mass2PepIndexStem("", h));
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    std::error_code ec;
    fs::remove_all(plan.strWorkDir, ec);
    std::printf("IndexBuild: finished %s: %zu mass range(s), %u peptides generated, %u distinct\n",
                PeptideIndex::MetaFileName(PeptideIndex::IndexStem(opt.strWorkDir, h)).c_str(), vResults.size(),
                h.tPepSQNum, h.tUniquePepSQNum);
    if (lWeightless)
        std::fprintf(stderr, "IndexBuild: %llu generated peptides (counted per protein) hold a residue that weighs 0 "
                             "in %s%s\n",
                     static_cast<unsigned long long>(lWeightless), opt.strAAPath.c_str(),
                     opt.bSkipWeightless ? "; they were left out (--skip-weightless)" : " and are indexed without its mass");
    return 0;
}

} // namespace

bool IsSplitBuild(const CBuildArgs &args)
{
    return !args.strPlanPath.empty() || args.bRange || args.bFinish;
}

int RunSplitBuild(const CBuildArgs &args)
{
    if (args.bRange && args.bFinish)
        throw CUsageError("--range and --finish are separate steps; give one of them");
    if (args.strPlanPath.empty())
        throw CUsageError(std::string(args.bRange ? "--range" : "--finish") + " needs --plan PLAN.json");
    try {
        if (args.bRange)
            return RunRange(args);
        if (args.bFinish)
            return RunFinish(args);
        return RunPlan(args);
    } catch (const CJobFailure &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "IndexBuild: %s\n", e.what());
        return 1;
    }
}
