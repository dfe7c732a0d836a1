// IndexBuild --plan: the counting pass and the partition, written as the plan.
#include <peptideindex/tools/IndexBuild/SplitJob.h>
#include <peptideindex/tools/IndexBuild/BuilderSetUp.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/tools/IndexBuild/JobFolder.h>
#include <peptideindex/tools/IndexBuild/ModeNames.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>

namespace fs = std::filesystem;
using proteomics_sdk::CUsageError;

namespace {

// Options that take no value. BuildOptions assumes that an option not known to IsFlag is followed
// by its value, so a new flag missing here would swallow the next argument.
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
    // A bare "--" does not count, and neither does "-h", which has a single dash.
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
            // An option at the very end has no value to copy and is kept alone.
            if (bValue && i + 1 < vstrArgs.size())
                vstr.push_back(vstrArgs[i + 1]);
        }
        // The value is stepped over even for a dropped option; otherwise a value starting with
        // "--" would be read as an option.
        if (bValue)
            ++i;
    }
    return vstr;
}

// Flattens the settings into one JSON text. The library's default object sorts its keys, so the
// order of the assignments below does not affect the result.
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

} // namespace

// Checks the arguments first, then counts peptides per range, and writes the plan last, so a
// failure on the way leaves no new plan behind. Unsuitable arguments throw CUsageError and
// failures of the job itself CJobFailure; a bad amino acid table or filter returns 2, success 0.
int RunPlan(const CBuildArgs &args)
{
    if (args.tDump != 0 || args.bPeptideOnly)
        throw CUsageError(std::string(args.bPeptideOnly ? "--peptide-only" : "--dump") +
                          " cannot be split into jobs; build it in one process (without --plan)");
    const CBuildPlan opt = MakeBuildPlan(args);
    const fs::path planDir = fs::path(Absolute(args.strPlanPath)).parent_path();
    // The folder must exist already, because both the job folder and the plan are created in it.
    if (!fs::is_directory(planDir))
        throw CUsageError("--plan " + args.strPlanPath + ": the folder " + planDir.string() + " does not exist");
    if (opt.eKind != DatabaseKind::Fasta)
        throw CUsageError("a plan needs a FASTA database, not " + opt.strDatabase +
                          "; write it out first (SeqConvert " + opt.strDatabase + " " + opt.strDBName + ".fasta)");
    // The plan is written over whatever bears its name: never the database or a file of this index.
    const std::string strPlanAbs = Absolute(args.strPlanPath);
    // The closing dot limits the prefix to this index and enzyme: for DB and Trypsin it rejects
    // DB.Trypsin.mono.json but lets DB.plan.json pass.
    const std::string strIndexPrefix = Absolute(opt.strWorkDir + opt.strDBName + "." + opt.enzyme.m_strName + ".");
    std::error_code ec;
    // equivalent compares the files themselves, so it also finds the database behind a link or
    // another spelling. A plan file that does not exist yet gives false with the error in ec, and
    // the build goes on.
    if (fs::equivalent(args.strPlanPath, opt.strDatabase, ec) || strPlanAbs.rfind(strIndexPrefix, 0) == 0)
        throw CUsageError("--plan " + args.strPlanPath + " names " +
                          (strPlanAbs.rfind(strIndexPrefix, 0) == 0 ? "a file of the index" : "the database itself") +
                          "; give the plan a name of its own (e.g. " + opt.strDBName + ".plan.json)");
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
    // The two random draws fill the high and low 32 bits. Mixing in the clock still varies the id
    // where random_device repeats its sequence.
    plan.strId = Hex64((uint64_t(rd()) << 32) ^ rd() ^
                       uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
    plan.vstrArguments = BuildOptions(args.vstrArgs);
    // Relative paths among the kept arguments have a meaning only together with this folder.
    plan.strCwd = fs::current_path().string();
    plan.strDatabaseArg = opt.strDatabase;
    // The absolute form serves as the link target below, where a relative path would be resolved
    // from inside the job folder.
    plan.strDatabasePath = Absolute(opt.strDatabase);
    plan.lDatabaseSize = FileBytes(plan.strDatabasePath);
    plan.strMeta = Absolute(opt.strWorkDir + MetaName(opt));
    plan.strWorkDir = Absolute(DefaultWorkDir(args.strPlanPath));
    plan.strSettingsJson = SettingsJson(opt);
    // Declared outside the try block so that the folder lasts until the function returns; the
    // builder loads the database through it.
    std::unique_ptr<CJobFolder> pFolder; // the database linked under the name the index uses
    try {
        // The plan's file name is in the tag, so a repeated run for the same plan name clears what
        // a killed one left on this host.
        pFolder = std::make_unique<CJobFolder>(planDir.string(), "plan." + fs::path(args.strPlanPath).filename().string(),
                                               IndexedFastaFile(opt), plan.strDatabasePath);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    PeptideIndex::CPeptide2ProDatCreater creater;
    Quietly(opt, [&] {
        // The order is fixed: the builder needs its settings before it loads, and the loaded
        // proteins before it can plan ranges or give a checksum.
        ConfigureMainBuilder(creater, opt, filter);
        LoadDatabase(creater, opt, pFolder->Dir());
        creater.PlanRanges(BuildFlowNumber(opt.eFlow));
        plan.strDatabaseChecksum = Hex64(creater.GetProteinReader()->GetResidueChecksum());
    });
    const std::vector<double> &vdf = creater.GetMassRanges();
    const std::vector<uint64_t> vlPeptides = creater.GetRangePeptides();
    // The list holds bounds, one more than there are ranges: 500, 1000, 2000 give the ranges 500
    // to 1000 and 1000 to 2000. Writing k + 1 on the left keeps an empty list from wrapping
    // around.
    for (size_t k = 0; k + 1 < vdf.size(); ++k) {
        CPlanRange r;
        r.k = static_cast<uint32_t>(k);
        r.lfMassLo = vdf[k];
        r.lfMassHi = vdf[k + 1];
        // The byte estimate below grows linearly with this count: the mass-to-peptide pair alone
        // adds 12 bytes per peptide, or 12,000,000 for a million.
        r.lPeptides = vlPeptides[k];
        // At most: a record and a list entry per peptide (and an idx and a dat entry of the
        // mass-to-peptide pair), as though no two were the same.
        r.lBytes = r.lPeptides * (PeptideIndex::PEP_EX_RECORD_SIZE + PeptideIndex::LIST_BYTES_PER_PEPTIDE +
                                  (opt.bMass2Pep ? 12 : 0));
        plan.vRanges.push_back(r);
    }
    // A range job of an empty range would fail; say why here, as a whole build does.
    for (size_t k = 0; k < vlPeptides.size(); ++k)
        if (vlPeptides[k] == 0)
            throw CJobFailure(HoldsSequence(opt.strDatabase)
                                  ? "range " + std::to_string(k) + " would hold no peptide: is the filter (masses, "
                                                                  "lengths, enzyme) too narrow? No plan was written"
                                  : opt.strDatabase + " holds no protein sequence: there is nothing to index");
    plan.vLimits = creater.GetFormatLimits();
    const PeptideIndex::CPeptide2ProDatCreater::CCounts counts = creater.GetCounts();
    // Set together with the bins and the origin below, which come from the same counting pass.
    plan.bCounts = true;
    plan.vtMassBins = counts.vtPepNum;
    plan.vtRecordBins = counts.vtRecordBins;
    plan.tRecordOrigin = counts.tRecordOrigin;
    try {
        // Reached only once no range was found empty, so a plan on disk does not list a range
        // known to hold no peptide.
        WritePlanFile(args.strPlanPath, plan);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    // Ranges are numbered from 0, so a plan with 4 ranges prints "0 to 3".
    std::printf("IndexBuild: wrote the plan %s: %zu mass range(s); build each with --range K (0 to %zu), then "
                "--finish\n",
                args.strPlanPath.c_str(), plan.vRanges.size(), plan.vRanges.size() - 1);
    return 0;
}
