// IndexBuild --range K: one mass range of a plan, built into its work folder.
#include <peptideindex/tools/IndexBuild/SplitJob.h>
#include <peptideindex/tools/IndexBuild/BuilderSetUp.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/tools/IndexBuild/InterruptCleanup.h>
#include <peptideindex/tools/IndexBuild/JobFolder.h>
#include <peptideindex/mass_index/MMapMass2PepIndexWriter.h>
#include <peptideindex/mass_index/Mass2PepFiles.h>
#include <peptideindex/tools/IndexBuild/ModeNames.h>
#include <peptideindex/tools/IndexBuild/RangeResult.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;
using proteomics_sdk::CUsageError;

namespace {

// Range k into the job folder, its files moved into the work folder, its result written last.
void _BuildOneRange(const CPlanFile &plan, const CBuildPlan &opt, PeptideIndex::CPeptide2ProDatCreater &creater,
                    const CJobFolder &folder, CInterruptCleanup &interrupt, uint32_t k)
{
    CRangeResult result;
    result.k = k;
    result.strPlanId = plan.strId;
    result.lfMassLo = plan.vRanges[k].lfMassLo;
    result.lfMassHi = plan.vRanges[k].lfMassHi;
    result.strDatabaseChecksum = plan.strDatabaseChecksum;
    auto start = std::chrono::steady_clock::now();
    Quietly(opt, [&] {
        // Gets all the bounds of the plan, with k choosing the range to write.
        result.stItem = creater.WriteRange(BuildFlowNumber(opt.eFlow), PlanBounds(plan), k);
        result.lWeightless = creater.GetWeightlessPeptides();
        if (opt.bMass2Pep) {
            // Identifiers from 0: the finish moves them by the ranges before this one.
            const PeptideIndex::_META_HEAD &h = creater.GetMetaCreater().GetMetaHead();
            PeptideIndex::CMMapMass2PepIndexWriter writer;
            writer.SetCounterLines(false);
            writer.SetListings(false);
            // Has to follow WriteRange, since it takes the range's file name and its number of
            // distinct peptides. The value returned replaces the number of distinct masses in the
            // item, which then goes into the range's result.
            result.stItem.tUniqueMassNum = writer.WriteRangePair(
                PeptideIndex::RangeFileName(PeptideIndex::IndexStem(folder.Dir(), h), k, PeptideIndex::ERangeFile::PepEx),
                result.stItem.tUniquePepSQNum, true, PeptideIndex::Mass2PepStem(folder.Dir(), h, int(k)), 0);
        }
    });
    std::error_code ec;
    try {
        // Held over all the moves and the writing of the result, so that code taking the same
        // guard cannot run between two of them.
        std::lock_guard<std::mutex> lock(interrupt.Guard());
        for (const std::string &strName : folder.Files()) {
            // Described before the move, while the file is still under the job folder's path.
            result.vFiles.push_back(DescribeFile(folder.Dir(), strName));
            fs::rename(folder.Dir() + strName, plan.strWorkDir + "/" + strName, ec);
            if (ec)
                throw CJobFailure("cannot move " + strName + " into " + plan.strWorkDir + ": " + ec.message());
        }
        // Reached only when every rename has worked, so a result never lists a file that was not
        // moved. After a failed move, files moved earlier stay in the work folder but the range
        // has no result and does not count as done.
        WriteRangeResult(plan.strWorkDir + "/" + RangeResultName(k), result);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    // Printed outside Quietly, which discards standard output unless the build is verbose. The
    // time includes the checksums and the moves.
    if (!opt.bQuiet)
        std::printf("IndexBuild: range %u of %zu: %u peptides, %u distinct, %.2f s -> %s/%s\n", k, plan.vRanges.size(),
                    result.stItem.tPepSQNum, result.stItem.tUniquePepSQNum,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    plan.strWorkDir.c_str(), RangeResultName(k).c_str());
}

// Names the job's folder: short for any list of ranges.
std::string JobTag(const std::vector<uint32_t> &vtRanges)
{
    // {3} gives "range-3" and {3, 5, 9} gives "ranges-3-n3". The list must not be empty, as its
    // first entry is read either way.
    return vtRanges.size() == 1 ? "range-" + std::to_string(vtRanges[0])
                                : "ranges-" + std::to_string(vtRanges[0]) + "-n" + std::to_string(vtRanges.size());
}

} // namespace

int RunRange(const CBuildArgs &args)
{
    CheckJobArgs(args, ("--range " + args.strRanges).c_str());
    CPlanFile plan;
    try {
        plan = ReadPlanFile(args.strPlanPath);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    // Testing the largest number covers the whole list: with 4 ranges, 3 passes and 4 is refused.
    // This must come before _BuildOneRange, which indexes the plan's ranges with k unchecked.
    if (*std::max_element(args.vtRanges.begin(), args.vtRanges.end()) >= plan.vRanges.size())
        throw CUsageError("--range " + args.strRanges + ": the plan " + args.strPlanPath + " has " +
                          std::to_string(plan.vRanges.size()) + " mass range(s), 0 to " +
                          std::to_string(plan.vRanges.size() - 1));
    // May change the current folder to the plan's, so a relative --plan path has to be read before
    // this. The size check that follows is cheap and stops a job on a changed database before the
    // load.
    const CBuildPlan opt = ResolvePlan(plan, args);
    CheckDatabaseSize(plan);
    std::error_code ec;
    fs::create_directories(plan.strWorkDir, ec);
    if (ec)
        throw CJobFailure("cannot create the work folder " + plan.strWorkDir + ": " + ec.message());
    // Not done until this run writes them again.
    for (uint32_t k : args.vtRanges)
        fs::remove(plan.strWorkDir + "/" + RangeResultName(k), ec);

    // Declared before the creater that is configured with it, so it is destroyed after it.
    PeptideIndex::CPepFilter filter;
    Quietly(opt, [&] { SetUpFilter(opt, filter); });
    // Declared first, so it outlives the folder it removes when the job is interrupted.
    std::unique_ptr<CInterruptCleanup> pInterrupt;
    std::unique_ptr<CJobFolder> pFolder;
    try {
        pFolder = std::make_unique<CJobFolder>(plan.strWorkDir, JobTag(args.vtRanges), IndexedFastaFile(opt),
                                               plan.strDatabasePath);
        // Made second although declared first, because it needs the folder's path.
        pInterrupt = std::make_unique<CInterruptCleanup>(pFolder->Dir());
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    // One load and one set of buffers for every range of the job.
    PeptideIndex::CPeptide2ProDatCreater creater;
    Quietly(opt, [&] {
        // The order matters: the checksum is taken from the protein reader after the load, and the
        // plan's counts are handed over only once it matches, since they hold for that database
        // alone.
        ConfigureMainBuilder(creater, opt, filter);
        LoadDatabase(creater, opt, pFolder->Dir());
        CheckDatabaseChecksum(plan, creater);
        if (plan.bCounts) // the plan's count of this database: no second counting pass
            creater.SetCounts({plan.vtMassBins, plan.vtRecordBins, plan.tRecordOrigin});
    });
    // Each range is completed before the next begins. If one fails, those before it keep their
    // results, and it and the later ones are left without, their old results having been removed
    // above.
    for (uint32_t k : args.vtRanges)
        _BuildOneRange(plan, opt, creater, *pFolder, *pInterrupt, k);
    return 0;
}
