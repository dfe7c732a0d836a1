// A build split into jobs (--plan, --range K, --finish) as a user and a
// workflow run it: the finished index is the whole build's, file for file.
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace suitetest;
namespace fs = std::filesystem;

namespace {

// Random proteins with residues at about their natural frequencies: enough
// peptides for several 1-MiB ranges, made in no time.
std::string SyntheticFasta(size_t tProteins, unsigned nSeed)
{
    // The weight of a residue is how many times its letter is repeated here: W stands once and C
    // twice, so C is drawn about twice as often as W.
    const std::string kResidues = "AAAAAAAARRRRRNNNNDDDDDCCQQQQEEEEEEEGGGGGGGHHIIIIIILLLLLLLLLKKKKKKMMFFFFPPPPPSSSSSSS"
                                  "TTTTTWYYYVVVVVV";
    // The standard fixes the number sequence of mt19937 for a given seed, but not how its
    // distributions turn numbers into values. Taking the remainder of the raw output therefore
    // gives the same proteins with any standard library.
    std::mt19937 rng(nSeed);
    std::string str;
    for (size_t i = 0; i < tProteins; ++i) {
        // The M after the header's newline is the first residue of the protein, so the sequence
        // begins right behind that newline.
        str += ">sp|S" + std::to_string(i) + "| synthetic " + std::to_string(i) + "\nM";
        // 80 to 479 drawn residues, 81 to 480 with the leading M. The sequence is written as a
        // single line.
        const size_t tLen = 80 + rng() % 400;
        for (size_t j = 0; j < tLen; ++j)
            str += kResidues[rng() % kResidues.size()];
        str += "\n";
    }
    return str;
}

// 1200 proteins of about 280 residues make some 336,000 residues. The tests rely on the exact
// bytes: the size is compared with the plan, and a residue is changed at a computed position.
const std::string kFasta = SyntheticFasta(1200, 27);

// Runs the program with strCwd as its working folder, which is why tests can pass relative paths
// such as split/p.json. Standard error is merged into strOut, so a test finds messages there
// whichever stream they were written to. The exit status is left for the caller to check.
CRun RunBuild(const std::string &strCwd, const std::vector<std::string> &vArgs)
{
    CRunOptions opt;
    opt.strCwd = strCwd;
    opt.bMergeErr = true;
    return RunProgram("IndexBuild", vArgs, opt);
}

// Malformed text makes parse() throw, as a missing key makes at() throw later. Either one fails
// the running test.
nlohmann::json ReadJson(const std::string &strPath)
{
    return nlohmann::json::parse(ReadFile(strPath));
}

// Every file of a folder (links by their target's name), less the ones named.
std::map<std::string, std::string> Contents(const std::string &strDir, const std::vector<std::string> &vSkip = {})
{
    // A map sorts by name, so the unspecified order of directory_iterator cannot make two equal
    // folders look different.
    std::map<std::string, std::string> m;
    for (const auto &entry : fs::directory_iterator(strDir)) {
        const std::string strName = entry.path().filename().string();
        if (std::find(vSkip.begin(), vSkip.end(), strName) != vSkip.end())
            continue;
        // A link is recorded as its target's text behind an arrow, not as the bytes it leads to. A
        // link in one folder and a plain copy in the other thus count as a difference.
        m[strName] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                        : ReadFile(entry.path().string());
    }
    return m;
}

// Compares the names first and stops there if they differ, so that at() below finds each name. The
// ASSERT leaves this helper, not the calling test.
void ExpectSameFiles(const std::map<std::string, std::string> &mWhole, const std::map<std::string, std::string> &mSplit)
{
    std::vector<std::string> vWhole, vSplit;
    for (const auto &p : mWhole)
        vWhole.push_back(p.first);
    for (const auto &p : mSplit)
        vSplit.push_back(p.first);
    ASSERT_EQ(vWhole, vSplit);
    // The contents are compared inside EXPECT_TRUE rather than with EXPECT_EQ, which would print
    // both files in full on a mismatch.
    for (const auto &p : mWhole)
        EXPECT_TRUE(p.second == mSplit.at(p.first)) << p.first << " differs";
}

// Two sibling folders, whole/ and split/, start with the same database under the same file name.
// The name has to match because the index files are named after the database, and the tests
// compare the folders name by name. GoogleTest makes a new fixture object for each test, so tests
// share no folder through m_dir.
class SplitBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Write() returns the path it wrote. EqualsTheWholeBuildFileForFile also calls SetUp() by
        // hand, which restores the databases but removes no other file.
        m_strWhole = m_dir.Write("whole/db.fasta", kFasta);
        m_strSplit = m_dir.Write("split/db.fasta", kFasta);
    }
    // Ends with a slash, so names are appended to it directly.
    std::string Dir() const { return m_dir.Dir(); }
    std::string SplitDir() const { return m_dir.Dir() + "split/"; }
    // The work folder takes its name from this file: p.json gives p.parts beside it.
    std::string PlanPath() const { return SplitDir() + "p.json"; }

    // Plan, then each range (tPerJob ranges a job, "--range FIRST-LAST"; 0: two jobs, the even
    // ranges and the odd ones, "--range 0,2,4"); the number of ranges.
    size_t PlanAndRanges(const std::vector<std::string> &vOptions, const std::vector<size_t> &vSkip = {},
                         size_t tPerJob = 1)
    {
        // Relative to Dir(), the working folder of the run, so this is the same file as
        // PlanPath().
        std::vector<std::string> vArgs = {"--plan", "split/p.json"};
        vArgs.insert(vArgs.end(), vOptions.begin(), vOptions.end());
        vArgs.push_back("split/db.fasta");
        CRun run = RunBuild(Dir(), vArgs);
        // EXPECT rather than ASSERT, because the fatal macros need a function that returns void
        // and this one returns the number of ranges.
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
        const size_t tRanges = ReadJson(PlanPath()).at("ranges").size();
        if (tPerJob == 0) {
            for (size_t tFirst : {1, 0}) { // the list in any order: "1,3,5" then "0,2,4"
                std::string strList;
                // With five ranges the two lists are "1,3" and "0,2,4". The vSkip argument has no
                // effect on this branch.
                for (size_t k = tFirst; k < tRanges; k += 2)
                    strList += (strList.empty() ? "" : ",") + std::to_string(k);
                CRun run = RunBuild(Dir(), {"--range", strList, "--plan", PlanPath(), "--threads", "2"});
                EXPECT_EQ(run.nStatus, 0) << run.strOut;
            }
            return tRanges;
        }
        // Steps through the first range of each job and cuts the last job at the end of the plan:
        // seven ranges with three a job give 0-2, 3-5 and 6. vSkip is compared with that first
        // number, so with more than one range a job it drops the whole job.
        for (size_t k = 0; k < tRanges; k += tPerJob)
            if (std::find(vSkip.begin(), vSkip.end(), k) == vSkip.end())
                RangeOk(k, std::min(k + tPerJob, tRanges) - 1);
        return tRanges;
    }
    // Runs the ranges k to tLast, both included, as one job and expects success. With k equal to
    // tLast the argument is a plain number: (3, 5) gives "3-5" and (6, 6) gives "6".
    void RangeOk(size_t k, size_t tLast)
    {
        const std::string strRanges = std::to_string(k) + (tLast > k ? "-" + std::to_string(tLast) : "");
        CRun run = RunBuild(Dir(), {"--range", strRanges, "--plan", PlanPath(), "--threads", "2"});
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
    }
    void RangeOk(size_t k) { RangeOk(k, k); }
    // Returns the run unchecked, because tests expect a finish to fail as well as to succeed.
    CRun Finish() { return RunBuild(Dir(), {"--finish", "--plan", PlanPath()}); }

    CScratchDir m_dir;
    std::string m_strWhole, m_strSplit;
};

} // namespace

TEST_F(SplitBuild, EqualsTheWholeBuildFileForFile)
{
    // With the ranges a job builds in turn: one builder writes several, as the whole build does.
    const std::vector<std::pair<std::vector<std::string>, size_t>> kCases = {
        {{"--mass2pep"}, 1},
        {{"--cleave-way", "semi", "--missed", "1"}, 0},
        {{"--name", "lys", "--enzyme", "LysC", "--mass2pep"}, 3},
        {{"--average", "--mass2pep", "--flow", "one-by-one"}, 255},
        {{"--cleave-way", "non", "--min-len", "6", "--max-len", "9", "--max-mass", "1200"}, 2},
    };
    // The second value of a case is the tPerJob of PlanAndRanges: 0 selects the odd and even
    // lists, and 255 puts a plan of up to 255 ranges into one job.
    for (const auto &[vOptions, tPerJob] : kCases) {
        std::string strTrace = std::to_string(tPerJob) + " a job: ";
        for (const std::string &s : vOptions)
            strTrace += s + " ";
        SCOPED_TRACE(strTrace);
        SetUp(); // fresh folders
        // SetUp() rewrites just the databases. Index files of the previous case have other names
        // or settings and would otherwise turn up in the comparison below.
        for (const char *sz : {"whole", "split"})
            for (const auto &entry : fs::directory_iterator(Dir() + sz))
                if (entry.path().filename() != "db.fasta")
                    fs::remove_all(entry.path());
        // The memory setting influences how the masses are cut into ranges, and the files are
        // numbered by range. Both builds must get the same value, or their files could differ with
        // neither being wrong.
        std::vector<std::string> vWhole = {"--quiet", "--memory", "1"};
        vWhole.insert(vWhole.end(), vOptions.begin(), vOptions.end());
        vWhole.push_back("whole/db.fasta");
        CRun run = RunBuild(Dir(), vWhole);
        ASSERT_EQ(run.nStatus, 0) << run.strOut;

        std::vector<std::string> vSplit = {"--memory", "1"};
        vSplit.insert(vSplit.end(), vOptions.begin(), vOptions.end());
        // With a single range the split build would be one job, and the comparison would say
        // nothing about joining several.
        EXPECT_GT(PlanAndRanges(vSplit, {}, tPerJob), 1u) << "several ranges";
        run = Finish();
        ASSERT_EQ(run.nStatus, 0) << run.strOut;
        EXPECT_FALSE(Exists(SplitDir() + "p.parts")) << "the work folder is removed";
        // Just the plan is left out. A work folder that stayed behind would show up as an extra
        // name.
        ExpectSameFiles(Contents(Dir() + "whole"), Contents(SplitDir(), {"p.json"}));
    }
}

TEST_F(SplitBuild, PlanHoldsTheContractAndWritesNothingElse)
{
    // --threads is given here so that the check of "arguments" below can show it is dropped, while
    // --memory, which shapes the ranges, is kept.
    CRun run = RunBuild(Dir(), {"--plan", "split/p.json", "--memory", "1", "--threads", "1", "split/db.fasta"});
    ASSERT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("split/p.json"), std::string::npos) << run.strOut;
    const nlohmann::json j = ReadJson(PlanPath());
    EXPECT_EQ(j.at("format"), "peptideindex-plan");
    EXPECT_EQ(j.at("version"), 1);
    // The plan holds resolved paths, so the expected ones go through canonical() too. Otherwise a
    // scratch folder reached through a link would fail the comparison.
    EXPECT_EQ(j.at("database").at("path"), fs::canonical(m_strSplit).string());
    EXPECT_EQ(j.at("database").at("size"), kFasta.size());
    // The index name joins the database's name without its extension, the enzyme and the kind of
    // mass. No option sets these here, so Trypsin and mono are the defaults.
    EXPECT_EQ(j.at("meta"), fs::canonical(SplitDir()).string() + "/db.Trypsin.mono.meta");
    EXPECT_EQ(j.at("work_dir"), fs::canonical(SplitDir()).string() + "/p.parts");
    EXPECT_EQ(j.at("arguments"), nlohmann::json({"--memory", "1"})) << "without what only one job concerns";
    const auto &ranges = j.at("ranges");
    ASSERT_GT(ranges.size(), 1u);
    // No mass option was given, so these are the default limits. Together with the loop below they
    // show that the ranges cover the span from end to end.
    EXPECT_EQ(ranges.front().at("mass_lo"), 400.0);
    EXPECT_EQ(ranges.back().at("mass_hi"), 10000.0);
    for (size_t k = 0; k < ranges.size(); ++k) {
        EXPECT_EQ(ranges[k].at("k"), k);
        // A range without peptides would cost a job that has nothing to build.
        EXPECT_GT(ranges[k].at("peptides").get<uint64_t>(), 0u);
        if (k > 0) {
            // The upper bound of one range equals the lower bound of the next exactly, with no
            // tolerance. Any gap would lose peptides and any overlap would index them twice.
            EXPECT_EQ(ranges[k].at("mass_lo"), ranges[k - 1].at("mass_hi"));
        }
    }
    std::vector<std::string> vNames;
    for (const auto &l : j.at("limits"))
        vNames.push_back(l.at("name"));
    // Comparing vectors checks the order as well as the names.
    EXPECT_EQ(vNames, (std::vector<std::string>{"residue_space", "peptides", "list_bytes", "ranges"}));
    std::vector<std::string> vFiles;
    for (const auto &entry : fs::directory_iterator(SplitDir()))
        vFiles.push_back(entry.path().filename().string());
    // Sorted because a directory listing comes in no particular order.
    std::sort(vFiles.begin(), vFiles.end());
    // The work folder p.parts is missing from the list on purpose: planning alone must not create
    // it.
    EXPECT_EQ(vFiles, (std::vector<std::string>{"db.fasta", "p.json"}));

    // The checksum is the one the index's source file records.
    ASSERT_EQ(RunBuild(Dir(), {"--quiet", "whole/db.fasta"}).nStatus, 0);
    // The build in whole/ reads its own copy of the database, so the match shows that the checksum
    // depends on the content and not on the path.
    EXPECT_NE(ReadFile(Dir() + "whole/db.Trypsin.mono.meta.source")
                  .find("residue_checksum = " + j.at("database").at("checksum").get<std::string>()),
              std::string::npos);
}

TEST_F(SplitBuild, FinishWaitsForEveryRangeAndKeepsTheOldIndexUntilThen)
{
    // An index of the same name, built with other settings, stays readable until the finish.
    ASSERT_EQ(RunBuild(Dir(), {"--quiet", "--missed", "0", "split/db.fasta"}).nStatus, 0);
    // Taken before the plan is written, so it holds just the old index and the database.
    const auto mOld = Contents(SplitDir());
    // Range 1 is left out, while the others are built and expected to succeed.
    const size_t tRanges = PlanAndRanges({"--memory", "1"}, {1});
    // At least three ranges, so the missing one has a finished neighbour on both sides.
    ASSERT_GT(tRanges, 2u);
    CRun run = Finish();
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strOut.find("range(s) 1 not done"), std::string::npos) << run.strOut;
    // The message must contain a command the user can copy, with the resolved plan path, followed
    // by the numbers to put in for K.
    EXPECT_NE(run.strOut.find("'IndexBuild --range K --plan " + fs::canonical(PlanPath()).string() + "' for K = 1,"),
              std::string::npos)
        << run.strOut;
    EXPECT_EQ(std::count(run.strOut.begin(), run.strOut.end(), '\n'), 1) << "one line: " << run.strOut;
    // The refused finish may leave its plan and work folder behind, but the old index must still
    // have the same bytes.
    ExpectSameFiles(mOld, Contents(SplitDir(), {"p.json", "p.parts"}));

    RangeOk(1);
    run = Finish();
    ASSERT_EQ(run.nStatus, 0) << run.strOut;
    // The reference is built without --missed 0, like the plan. A match therefore also proves that
    // nothing of the old index survived the finish.
    ASSERT_EQ(RunBuild(Dir(), {"--quiet", "--memory", "1", "whole/db.fasta"}).nStatus, 0);
    ExpectSameFiles(Contents(Dir() + "whole"), Contents(SplitDir(), {"p.json"}));
    // The first finish consumed the work folder, so a repeat has no ranges to join and must say so
    // instead of listing them as missing.
    run = Finish();
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strOut.find("nothing to finish"), std::string::npos) << run.strOut;
}

// A finish before any range ran, beside an older index of the same name, is a build not done yet,
// not one finished already.
TEST_F(SplitBuild, FinishBeforeAnyRangeNamesThemAll)
{
    ASSERT_EQ(RunBuild(Dir(), {"--quiet", "--missed", "0", "split/db.fasta"}).nStatus, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the plan is newer than that index
    // The skip list covers the numbers 0 to 15, so with a plan of up to 16 ranges no range job
    // runs at all.
    PlanAndRanges({"--memory", "1"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const CRun run = Finish();
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strOut.find("range(s) 0, 1, 2"), std::string::npos) << run.strOut;
    // That message belongs to a build already finished. The older index beside the plan could be
    // mistaken for its result, and the user would then believe the new build was done.
    EXPECT_EQ(run.strOut.find("nothing to finish"), std::string::npos) << run.strOut;
}

// Each case builds all ranges, spoils one file of range 1 and expects the finish to name that
// range, give the reason and write no meta file. Running just range 1 again must then be enough
// for the finish to succeed, with the results of the other ranges reused.
TEST_F(SplitBuild, DamagedRangeIsRefusedUntilRerun)
{
    struct CCase {
        const char *szWhat;
        // Receives the path of the work folder, ending in a slash.
        std::function<void(const std::string &strParts)> fnDamage;
        const char *szSaid;
    };
    // The 1 in the name is the number of the range, so damage to this file must be reported
    // against range 1.
    const std::string kRecords = "db.Trypsin.mono.1.pep.ex.dat";
    const CCase kCases[] = {
        {"result not JSON", [](const std::string &s) { WriteFile(s + "range-1.json", "{\"k\": 1,"); }, "damaged"},
        {"result of another range",
         [](const std::string &s) { fs::copy_file(s + "range-0.json", s + "range-1.json", fs::copy_options::overwrite_existing); },
         "another plan"},
        {"result of an earlier plan",
         [](const std::string &s) {
             // Everything but the plan_id stays as the job wrote it, so the id alone has to give
             // the result away.
             nlohmann::json j = ReadJson(s + "range-1.json");
             j["plan_id"] = "0123456789abcdef";
             WriteFile(s + "range-1.json", j.dump());
         },
         "another plan"},
        {"records cut",
         [&](const std::string &s) { fs::resize_file(s + kRecords, fs::file_size(s + kRecords) - 19); }, "bytes"},
        {"a byte changed",
         [&](const std::string &s) {
             // Opening with both in and out keeps the existing content, while out alone would
             // empty the file. Overwriting one byte leaves the size as it was, so a size check
             // cannot notice it and the checksum has to.
             std::fstream f(s + kRecords, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(40);
             f.put('\x7f');
         },
         "checksum"},
        {"file gone", [&](const std::string &s) { fs::remove(s + kRecords); }, "missing"},
    };
    for (const CCase &c : kCases) {
        SCOPED_TRACE(c.szWhat);
        // The previous case ended with a finished index. Its meta file would break the check below
        // that a refused finish writes none.
        for (const auto &entry : fs::directory_iterator(SplitDir()))
            if (entry.path().filename() != "db.fasta")
                fs::remove_all(entry.path());
        PlanAndRanges({"--memory", "1"});
        c.fnDamage(SplitDir() + "p.parts/");
        CRun run = Finish();
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_NE(run.strOut.find("range 1: "), std::string::npos) << run.strOut;
        EXPECT_NE(run.strOut.find(c.szSaid), std::string::npos) << run.strOut;
        EXPECT_NE(run.strOut.find("for K = 1,"), std::string::npos) << run.strOut;
        EXPECT_FALSE(Exists(SplitDir() + "db.Trypsin.mono.meta"));
        // The job has to replace the result already there rather than take its presence as a sign
        // that the range is done.
        RangeOk(1);
        run = Finish();
        EXPECT_EQ(run.nStatus, 0) << run.strOut;
        EXPECT_TRUE(Exists(SplitDir() + "db.Trypsin.mono.meta"));
    }
}

TEST_F(SplitBuild, RangeRefusesAChangedDatabase)
{
    PlanAndRanges({"--memory", "1"}, {0, 1});
    const nlohmann::json j = ReadJson(PlanPath());
    // The same size, one residue changed: the checksum tells.
    std::string strChanged = kFasta;
    // The offset counts from the header's newline: 1 is the leading M, so 5 is the fifth residue.
    // It becomes W, or Y if it is W already, so the content changes in any case and the size does
    // not.
    strChanged[strChanged.find('\n') + 5] = strChanged[strChanged.find('\n') + 5] == 'W' ? 'Y' : 'W';
    WriteFile(m_strSplit, strChanged);
    CRun run = RunBuild(Dir(), {"--range", "0", "--plan", PlanPath()});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strOut.find(j.at("database").at("checksum").get<std::string>() + " in the plan"), std::string::npos)
        << run.strOut;
    EXPECT_NE(run.strOut.find("checksum "), std::string::npos) << run.strOut;
    // The result file is what marks a range as done, so a refused job must not leave one for the
    // finish to accept.
    EXPECT_FALSE(Exists(SplitDir() + "p.parts/range-0.json"));

    // The added protein is 12 bytes long: 3 for the header line and 9 for PEPTIDEK with its
    // newline. The size message is expected to give exactly that difference.
    WriteFile(m_strSplit, kFasta + ">X\nPEPTIDEK\n");
    run = RunBuild(Dir(), {"--range", "1", "--plan", PlanPath()});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strOut.find(std::to_string(kFasta.size() + 12) + " bytes now, " + std::to_string(kFasta.size()) +
                              " in the plan"),
              std::string::npos)
        << run.strOut;
    run = Finish();
    EXPECT_EQ(run.nStatus, 1) << "the finish checks the database too: " << run.strOut;
}

TEST_F(SplitBuild, KilledRangeLeavesNothingThatLooksDone)
{
    fs::remove(m_strSplit);
    m_dir.Write("split/db.fasta", SyntheticFasta(6000, 5)); // a range that runs long enough to be killed
    ASSERT_EQ(RunBuild(Dir(), {"--plan", "split/p.json", "--cleave-way", "semi", "split/db.fasta"}).nStatus, 0);
    // These strings must outlive vArgv, which holds pointers into them.
    const std::string strProgram = ProgramPath("IndexBuild"), strPlan = PlanPath();
    // posix_spawn takes non-const pointers but does not modify the strings, hence the casts. The
    // closing nullptr marks the end of the arguments.
    std::vector<char *> vArgv = {const_cast<char *>(strProgram.c_str()), const_cast<char *>("--range"),
                                 const_cast<char *>("0"), const_cast<char *>("--plan"),
                                 const_cast<char *>(strPlan.c_str()), const_cast<char *>("--quiet"), nullptr};
    pid_t pid = -1;
    // Spawned directly because RunProgram returns only once a program has ended, and this test
    // needs the process id while the job is still running.
    ASSERT_EQ(posix_spawn(&pid, strProgram.c_str(), nullptr, nullptr, vArgv.data(), environ), 0);
    // Killed once its job folder holds a file.
    const std::string strParts = SplitDir() + "p.parts";
    bool bWriting = false;
    // Polls up to 20,000 times with 200 microseconds between looks, so it gives up after roughly
    // four seconds or somewhat more.
    for (int i = 0; i < 20000 && !bWriting; ++i) {
        // The work folder may not exist yet. With an error code the iterator then equals the end
        // iterator instead of throwing, and the loop simply looks again.
        std::error_code ec;
        // Looks for a subfolder with more than one entry, a sign that the job is in the middle of
        // writing.
        for (const auto &entry : fs::directory_iterator(strParts, ec))
            if (entry.is_directory() && fs::directory_iterator(entry.path(), ec) != fs::directory_iterator() &&
                std::distance(fs::directory_iterator(entry.path(), ec), fs::directory_iterator()) > 1)
                bWriting = true;
        if (!bWriting)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // SIGKILL cannot be caught, so the job gets no chance to clean up. If it has already ended,
    // its process id stays reserved until waitpid below, and the signal cannot reach another
    // process.
    kill(pid, SIGKILL);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    // A job that ended by itself, or was never seen writing, did not produce the state under test.
    // That depends on the speed of the machine, so the test is skipped rather than failed.
    if (!WIFSIGNALED(nStatus) || !bWriting)
        GTEST_SKIP() << "the range ended before it could be killed";
    EXPECT_FALSE(Exists(strParts + "/range-0.json"));
    CRun run = Finish();
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.strOut.find("range(s) 0"), std::string::npos) << run.strOut;
    // The rerun clears what the killed one left.
    RangeOk(0);
    // Finished results lie in the work folder as plain files, so any directory still there is a
    // leftover job folder.
    for (const auto &entry : fs::directory_iterator(strParts))
        EXPECT_FALSE(entry.is_directory()) << entry.path();
}

TEST_F(SplitBuild, UsageErrors)
{
    // A valid plan has to exist, so that the cases naming it fail for their own reason and not
    // because the plan cannot be read.
    ASSERT_EQ(RunBuild(Dir(), {"--plan", "split/p.json", "--memory", "1", "split/db.fasta"}).nStatus, 0);
    const size_t tRanges = ReadJson(PlanPath()).at("ranges").size();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the program runs.
    std::ofstream(SplitDir() + "empty.fasta") << ">A only a header\n";
    // Status 2 stands for a wrong command line and status 1 for a file that cannot be read or
    // used. strSaid is a part of the message, not the whole of it.
    struct CCase {
        std::vector<std::string> vArgs;
        int nStatus;
        std::string strSaid;
    };
    const std::string strPlan = PlanPath();
    // The numbers come from the real plan: with five ranges, "--range 5" must be answered with
    // "has 5 mass range(s), 0 to 4". The list "1,0-5" begins with a valid number, so its later
    // parts have to be checked too.
    const std::vector<CCase> kCases = {
        {{"--range", "0"}, 2, "--range needs --plan PLAN.json"},
        {{"--finish"}, 2, "--finish needs --plan PLAN.json"},
        {{"--range", "0", "--plan", strPlan, "split/db.fasta"}, 2, "takes no DATABASE or build option"},
        {{"--finish", "--plan", strPlan, "--enzyme", "LysC"}, 2, "not '--enzyme'"},
        {{"--range", "0", "--finish", "--plan", strPlan}, 2, "separate steps"},
        {{"--range", std::to_string(tRanges), "--plan", strPlan},
         2,
         "has " + std::to_string(tRanges) + " mass range(s), 0 to " + std::to_string(tRanges - 1)},
        {{"--range", "-1", "--plan", strPlan}, 2, "--range must be a range number"},
        {{"--range", "2-1", "--plan", strPlan}, 2, "or a list of them (0,4,8-9), from 0 to 254, not '2-1'"},
        {{"--range", "0,,1", "--plan", strPlan}, 2, "not '0,,1'"},
        {{"--range", "0,", "--plan", strPlan}, 2, "not '0,'"},
        {{"--range", "1,0-" + std::to_string(tRanges), "--plan", strPlan},
         2,
         "--range 1,0-" + std::to_string(tRanges) + ": the plan"},
        {{"--plan", "q.json", "--peptide-only", "split/db.fasta"}, 2, "--peptide-only cannot be split into jobs"},
        {{"--plan", "q.json", "--dump", "1", "split/db.fasta"}, 2, "--dump cannot be split"},
        {{"--plan", "q.json"}, 2, "no DATABASE given"},
        {{"--plan", "nodir/q.json", "split/db.fasta"}, 2, "nodir does not exist"},
        // A plan written over the database, or over a file of its index, would lose it.
        {{"--plan", "split/db.fasta", "split/db.fasta"}, 2, "names the database itself"},
        {{"--plan", "split/./db.Trypsin.mono.meta", "split/db.fasta"}, 2, "names a file of the index"},
        {{"--range", "0", "--plan", "none.json"}, 1, "cannot read the plan none.json"},
        {{"--finish", "--plan", "split/db.fasta"}, 1, "is damaged: not JSON"},
        // A plan whose range jobs could only fail is not written.
        {{"--plan", "q.json", "split/empty.fasta"}, 1, "split/empty.fasta holds no protein sequence"},
    };
    for (const CCase &c : kCases) {
        std::string strTrace;
        for (const std::string &s : c.vArgs)
            strTrace += s + " ";
        SCOPED_TRACE(strTrace);
        CRun run = RunBuild(Dir(), c.vArgs);
        EXPECT_EQ(run.nStatus, c.nStatus) << run.strOut;
        EXPECT_NE(run.strOut.find(c.strSaid), std::string::npos) << run.strOut;
        // At most two lines, so a usage error does not bury its reason under the full help text.
        EXPECT_LE(std::count(run.strOut.begin(), run.strOut.end(), '\n'), 2) << run.strOut;
    }
    // None of the refused plan commands may have written its plan, and none of the cases may have
    // built an index.
    EXPECT_FALSE(Exists(Dir() + "q.json"));
    EXPECT_FALSE(Exists(SplitDir() + "db.Trypsin.mono.meta"));
}

TEST_F(SplitBuild, FormatLimitsRefuseThePlanAndTheWholeBuild)
{
    // Small maxima stand in for the format's own (a test hook of IndexBuild).
    // The peptide-only index has no protein lists and counts its ranges as it cuts them.
    struct CCase {
        const char *szMaxima;
        const char *szSaid;
        // Set for the limits that the peptide-only build is checked against as well.
        bool bPeptideOnly;
    };
    // The database is far beyond the small maxima: 1200 proteins of at least 81 residues make at
    // least 97,200, against the 1000 allowed by the first case.
    const CCase kCases[] = {
        {"residue_space=1000", "more than the 1000 that 32-bit peptide positions reach; split the database", true},
        {"peptides=1000", "more than the 1000 that 32-bit peptide identifiers and counts hold; split the database",
         true},
        {"list_bytes=1000", "more than the 1000 that 32-bit list offsets address; use more ranges", false},
        {"ranges=2", "mass ranges, more than the 2 an index can number; raise --memory", false},
    };
    for (const CCase &c : kCases) {
        SCOPED_TRACE(c.szMaxima);
        // Set in the test's own process, from which the programs started below inherit it. It is
        // unset straight after the runs, before any check, so that it cannot reach later cases or
        // tests.
        setenv("INDEXBUILD_TEST_FORMAT_MAXIMA", c.szMaxima, 1);
        CRun plan = RunBuild(Dir(), {"--plan", "split/p.json", "--memory", "1", "split/db.fasta"});
        CRun whole = RunBuild(Dir(), {"--quiet", "--memory", "1", "whole/db.fasta"});
        CRun peptideOnly;
        if (c.bPeptideOnly)
            peptideOnly = RunBuild(Dir(), {"--quiet", "--peptide-only", "whole/db.fasta"});
        unsetenv("INDEXBUILD_TEST_FORMAT_MAXIMA");
        if (c.bPeptideOnly) {
            EXPECT_EQ(peptideOnly.nStatus, 1) << peptideOnly.strOut;
            EXPECT_NE(peptideOnly.strOut.find(c.szSaid), std::string::npos) << peptideOnly.strOut;
            // The peptide-only build names its files .pep.dat, unlike the .pep.ex.dat of the full
            // index checked further down.
            EXPECT_FALSE(Exists(Dir() + "whole/db.Trypsin.mono.0.pep.dat"));
        }
        // Plan and whole build must refuse with the same words. Otherwise a plan could be accepted
        // whose jobs then fail one by one.
        for (const CRun *pRun : {&plan, &whole}) {
            EXPECT_EQ(pRun->nStatus, 1) << pRun->strOut;
            EXPECT_NE(pRun->strOut.find(c.szSaid), std::string::npos) << pRun->strOut;
            EXPECT_NE(pRun->strOut.find("nothing was written"), std::string::npos) << pRun->strOut;
        }
        // The message claims that nothing was written, and these checks hold it to that for the
        // plan, the meta file and the first record file.
        EXPECT_FALSE(Exists(PlanPath()));
        EXPECT_FALSE(Exists(Dir() + "whole/db.Trypsin.mono.meta"));
        EXPECT_FALSE(Exists(Dir() + "whole/db.Trypsin.mono.0.pep.ex.dat"));
    }
}
