// IndexBuild --finish: every range checked, the index put in place.
#include <peptideindex/tools/IndexBuild/SplitJob.h>
#include <peptideindex/tools/IndexBuild/BuilderSetUp.h>
#include <peptideindex/common/FilePtr.h>
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/tools/IndexBuild/IndexStaging.h>
#include <peptideindex/tools/IndexBuild/InterruptCleanup.h>
#include <peptideindex/mass_index/Mass2PepFiles.h>
#include <peptideindex/builder/MetaCreater.h>
#include <peptideindex/tools/IndexBuild/ModeNames.h>
#include <peptideindex/tools/IndexBuild/RangeResult.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// RunFinish compares a range's problem with this text to tell a range that never ran from one
// whose files are wrong, so no other check may return the same words.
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
    // The number k is tested before the rest, and the masses are compared exactly, so they must
    // read back from both files as the same doubles. The plan's identifier catches a plan made
    // again with the same ranges, the database checksum one made from other sequences.
    if (result.k != k || result.strPlanId != plan.strId || result.lfMassLo != plan.vRanges[k].lfMassLo || result.lfMassHi != plan.vRanges[k].lfMassHi ||
        result.strDatabaseChecksum != plan.strDatabaseChecksum)
        return RangeResultName(k) + " was written for another plan (was the plan made again?)";
    for (const CRangeFileEntry &f : result.vFiles) {
        const std::string strPath = plan.strWorkDir + "/" + f.strName;
        struct stat st;
        if (stat(strPath.c_str(), &st) != 0)
            return f.strName + " is missing";
        // The size costs one stat call, so a truncated file is found here before the checksum
        // below reads the whole file.
        if (static_cast<uint64_t>(st.st_size) != f.lSize)
            return f.strName + " has " + std::to_string(st.st_size) + " bytes, " + RangeResultName(k) + " says " +
                   std::to_string(f.lSize);
        if (FileChecksum(strPath) != f.strChecksum)
            return f.strName + " does not have the checksum " + RangeResultName(k) + " records";
    }
    return "";
}

// CheckRange of every range, on tThreads threads (0: the machine's cores): reading
// every file back for its checksum is most of a finish.
std::vector<std::string> CheckRanges(const CPlanFile &plan, unsigned tThreads, std::vector<CRangeResult> &vResults)
{
    const uint32_t tRanges = static_cast<uint32_t>(plan.vRanges.size());
    // Each range has its own element here and in vResults, and one thread alone takes a given k,
    // so the threads write without a lock. The caller must have sized vResults to the number of
    // ranges.
    std::vector<std::string> vstrProblems(tRanges);
    std::atomic<uint32_t> tNext{0};
    auto fnCheck = [&] {
        // fetch_add hands out each number once, so a thread that gets small files simply takes
        // more ranges. The counter runs past tRanges by one for each thread, which ends its loop.
        for (uint32_t k; (k = tNext.fetch_add(1)) < tRanges;) {
            try {
                vstrProblems[k] = CheckRange(plan, k, vResults[k]);
            } catch (const std::exception &e) {
                vstrProblems[k] = e.what();
            }
        }
    };
    // hardware_concurrency may return 0 when the number is not known; the calling thread then does
    // all the checks.
    if (tThreads == 0)
        tThreads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> vThreads;
    // Starts at 1 because the calling thread works too: 8 threads for 3 ranges start 2 more, and
    // one range starts none.
    for (unsigned t = 1; t < std::min<unsigned>(tThreads, tRanges); ++t) {
        try {
            vThreads.emplace_back(fnCheck);
        } catch (const std::system_error &) { // a thread refused: the others check its ranges
            break;
        }
    }
    fnCheck(); // catches what a check throws, so the threads are always joined below
    for (std::thread &th : vThreads)
        th.join();
    return vstrProblems;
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
        // Writes at most 262144 identifiers, 1 MiB, at a time: 300000 records go out as 262144 and
        // then 37856. The sum is taken in 64 bits so that it cannot wrap when i is near the top of
        // the 32-bit range.
        for (const uint32_t tEnd = std::min<uint64_t>(tRecords, uint64_t(i) + (1u << 18)); i < tEnd; ++i) {
            const uint32_t t = tFirstID + i;
            // Lowest byte first whatever the machine's own order: identifier 258 is written as 2,
            // 1, 0, 0.
            for (int b = 0; b < 4; ++b)
                vc.push_back(static_cast<unsigned char>(t >> (8 * b)));
        }
        bWritten = std::fwrite(vc.data(), 1, vc.size(), fp.get()) == vc.size();
    }
    // The file is closed before the rename, since buffered bytes may fail to reach the disk only
    // then. errno is read before std::remove, which could change it. With no records the result is
    // an empty file.
    if (!bWritten || !proteomics_sdk::CloseFilePtr(fp) || std::rename(strTmp.c_str(), strDat.c_str()) != 0) {
        const std::string strError = std::strerror(errno);
        std::remove(strTmp.c_str());
        throw CJobFailure("cannot write " + strDat + ": " + strError);
    }
}

} // namespace

// Checks all the ranges first, then links their files into a staging folder, writes the common
// meta file there and moves the whole set beside the database. The work folder goes last, so a
// failure before that can be mended by rerunning ranges or the finish.
int RunFinish(const CBuildArgs &args)
{
    CheckJobArgs(args, "--finish");
    CPlanFile plan;
    try {
        plan = ReadPlanFile(args.strPlanPath);
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    // The commands in the failure text below use the absolute path, so that they work from another
    // folder too.
    const std::string strPlanAbs = Absolute(args.strPlanPath);
    const CBuildPlan opt = ResolvePlan(plan, args);
    // An index older than the plan is not this plan's: its ranges are simply not done yet.
    std::error_code ecTime;
    // The work folder is removed only after a commit, so its absence together with a meta file at
    // least as new as the plan points to a finish that has already run. Without this test each
    // range would be reported as not done.
    if (!fs::exists(plan.strWorkDir) && fs::exists(plan.strMeta) &&
        fs::last_write_time(plan.strMeta, ecTime) >= fs::last_write_time(args.strPlanPath, ecTime))
        throw CJobFailure("nothing to finish: the work folder " + plan.strWorkDir + " is gone and " + plan.strMeta +
                          " is there (finished already?); to build again, make a new plan");
    std::vector<CRangeResult> vResults(plan.vRanges.size());
    const std::vector<std::string> vstrProblems = CheckRanges(plan, opt.tThreads, vResults);
    // strRanges takes every range to be rerun, strMissing those without a result, strProblems the
    // others with their reason. With range 2 not run and range 5 short of bytes, the text names 2
    // as not done, explains 5, and asks for K = 2, 5.
    std::string strProblems, strRanges, strMissing;
    for (uint32_t k = 0; k < plan.vRanges.size(); ++k) {
        const std::string &strProblem = vstrProblems[k];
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
    Quietly(opt, [&] { SetUpFilter(opt, filter); });
    std::unique_ptr<CInterruptCleanup> pInterrupt; // outlives the staging folder it removes
    std::unique_ptr<CIndexStaging> pStaging;
    try {
        // Without a slash find_last_of gives npos, and npos + 1 is 0, so a bare file name is
        // passed on whole.
        StageBesideDatabase(opt, opt.strDatabase.substr(opt.strDatabase.find_last_of('/') + 1), pInterrupt, pStaging);
        // Linked, not moved: a finish that fails leaves every range done.
        std::error_code ec;
        for (const CRangeResult &r : vResults)
            for (const CRangeFileEntry &f : r.vFiles) {
                const std::string strFrom = plan.strWorkDir + "/" + f.strName, strTo = pStaging->Dir() + f.strName;
                // A hard link works only within one file system, so a refused link falls back to a
                // copy. The copy sets ec anew, so only its own failure counts below.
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
        // The number is written back by WriteMetaItemMass once the range's pair is in its final
        // form. vResults keeps the true value for that.
        vstItems.back().tUniqueMassNum = 0; // counted in the meta file as the mass-to-peptide pairs are
        lWeightless += r.lWeightless;
    }
    Quietly(opt, [&] {
        ConfigureMainBuilder(creater, opt, filter);
        LoadDatabase(creater, opt, pStaging->Dir());
        // Needs the loaded database, so it stands after LoadDatabase, and before the meta file is
        // written for sequences that might have changed since the plan.
        CheckDatabaseChecksum(plan, creater);
        creater.WriteMetaOfRanges(PlanBounds(plan), vstItems);
        if (!opt.bMass2Pep)
            return;
        const PeptideIndex::_META_HEAD &h = creater.GetMetaCreater().GetMetaHead();
        PeptideIndex::CMetaCreater meta;
        // The second meta object opens the file WriteMetaOfRanges has just written, found by the
        // names in the builder's head, and is given the same head and items before any of them is
        // patched.
        meta.Load(pStaging->Dir(), h.cDBName, h.cEnzyme);
        meta.SetMetaHead(h);
        meta.SetMetaItems(vstItems);
        // Ranges with 100, 50 and 70 distinct peptides get first identifiers 0, 100 and 150, so
        // the loop must go through them in order. Range 0 already counts from 0 and keeps its
        // file.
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
        // The stems are built with an empty folder because Commit gets bare names, not paths in
        // the staging folder.
        pStaging->Commit(PeptideIndex::IndexStem("", h), PeptideIndex::Mass2PepIndexStem("", h));
    } catch (const std::runtime_error &e) {
        throw CJobFailure(e.what());
    }
    std::error_code ec;
    // Only now is the ranges' work no longer needed. An error is ignored, since the index is
    // already in place and a leftover folder does not make it wrong.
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
