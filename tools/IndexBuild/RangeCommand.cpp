// IndexBuild --range K: one mass range of a plan, built into its work folder.
#include "SplitJob.h"
#include "BuilderSetUp.h"
#include "Failures.h"
#include "IndexFileNames.h"
#include "InterruptCleanup.h"
#include "JobFolder.h"
#include "MMapMass2PepIndexWriter.h"
#include "Mass2PepFiles.h"
#include "ModeNames.h"
#include "RangeResult.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;
using proteomics_sdk::CUsageError;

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
    Quietly(opt, [&] { SetUpFilter(opt, filter); });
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
        if (plan.bCounts) // the plan's count of this database: no second counting pass
            creater.SetCounts({plan.vtMassBins, plan.vtRecordBins, plan.tRecordOrigin});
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
