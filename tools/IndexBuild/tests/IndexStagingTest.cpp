// A rebuild never loses the good index: failed, interrupted or smaller builds
// leave a readable index and no partial files behind.
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <csignal>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class IndexStaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Enough proteins that a semi-specific build runs a while and splits into ranges.
        std::mt19937 rng(5);
        const char *szLetters = "ACDEFGHIKLMNPQRSTVWY";
        std::ostringstream out;
        for (int i = 0; i < 3000; ++i) {
            out << ">P" << i << "\n";
            for (int k = 0, n = 80 + rng() % 300; k < n; ++k)
                out << szLetters[rng() % 20];
            out << "\n";
        }
        m_dir.Write("db.fasta", out.str());
    }

    // Runs a shell line in the scratch folder; its exit status.
    int Shell(const std::string &strLine) const
    {
        const std::string strCmd = "cd '" + m_dir.Dir() + "' && " + strLine + " >/dev/null 2>&1";
        const int n = std::system(strCmd.c_str());
        return WIFEXITED(n) ? WEXITSTATUS(n) : -1;
    }
    std::string Build(const std::string &strArgs) const
    {
        return std::string("'" SUITE_BIN_DIR "/IndexBuild' --quiet ") + strArgs + " db.fasta";
    }
    // Name and content of every index file in the folder.
    std::map<std::string, std::string> Index() const
    {
        std::map<std::string, std::string> map;
        for (const auto &entry : fs::directory_iterator(m_dir.Dir())) {
            const std::string strName = entry.path().filename().string();
            if (strName.rfind("db.Trypsin", 0) != 0)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            map[strName] = ss.str();
        }
        return map;
    }
    bool HasStaging() const
    {
        for (const auto &entry : fs::directory_iterator(m_dir.Dir()))
            if (entry.path().filename().string().rfind(".indexbuild-staging.", 0) == 0)
                return true;
        return false;
    }

    suitetest::CScratchDir m_dir{suitetest::CScratchDir::ECwd::Enter};
};

} // namespace

TEST_F(IndexStaging, RebuildWithFewerRangesLeavesOnlyTheNewIndex)
{
    ASSERT_EQ(Shell(Build("--mass2pep --memory 1")), 0);
    const auto before = Index();
    ASSERT_TRUE(before.count("db.Trypsin.mono.2.pep.ex.dat")) << "meant to give several ranges";
    ASSERT_TRUE(before.count("db.Trypsin.mono.0.mass2pep.idx"));

    ASSERT_EQ(Shell(Build("")), 0);
    std::set<std::string> setNames;
    for (const auto &kv : Index())
        setNames.insert(kv.first);
    // One range, no mass-to-peptide files (those of the old index would name other peptides).
    EXPECT_EQ(setNames, (std::set<std::string>{"db.Trypsin.mono.0.pep.ex.dat", "db.Trypsin.mono.0.pep2pro.dat",
                                               "db.Trypsin.mono.meta", "db.Trypsin.mono.meta.source",
                                               "db.Trypsin.mono.meta.txt"}));
    EXPECT_FALSE(HasStaging());
}

TEST_F(IndexStaging, FailedOrKilledBuildsLeaveTheOldIndexReadable)
{
    ASSERT_EQ(Shell(Build("--mass2pep")), 0);
    const auto good = Index();
    const std::string strRead = "'" SUITE_BIN_DIR "/PeptideWindow' db.Trypsin.mono.meta 1000 1100";

    struct Case {
        const char *szName;
        std::string strLine;
    };
    const Case vCases[] = {
        {"empty filter window", Build("--min-mass 9999.99 --max-mass 9999.999")},
        // A file-size limit stands in for a full disk (the signal ignored, writes fail).
        {"disk full", "trap '' XFSZ; ulimit -f 200; " + Build("--memory 1")},
        {"disk full while writing the mass-to-peptide index", "trap '' XFSZ; ulimit -f 2000; " + Build("--mass2pep")},
        // The range file (about 4.4 MB) is written beside the lists (about 1.9 MB): on its own
        // thread, or a step behind the duplicate removal.
        {"disk full while the range file is written beside the lists",
         "trap '' XFSZ; ulimit -f 3000; " + Build("--threads 2")},
        {"disk full while the range file is written behind the duplicate removal",
         "trap '' XFSZ; ulimit -f 3000; " + Build("--threads 1")},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(Shell(c.strLine), 1);
        EXPECT_EQ(Index(), good);
        EXPECT_FALSE(HasStaging());
        EXPECT_EQ(Shell(strRead), 0);
    }

    // Killed in the middle: the old index stays; the staging folder stays until the next build.
    // (killed once its first range is written, with more ranges to come)
    EXPECT_NE(Shell(Build("--cleave-way semi --memory 1") +
                    " & p=$!; while [ ! -s .indexbuild-staging.$p/db.Trypsin.mono.0.pep2pro.dat ]; do sleep 0.005; done; "
                    "kill -9 $p; wait $p"),
              0);
    EXPECT_EQ(Index(), good);
    EXPECT_EQ(Shell(strRead), 0);
    EXPECT_EQ(Shell(Build("--mass2pep")), 0);
    EXPECT_FALSE(HasStaging()) << "the next build removes what a killed one left";

    // Interrupted (a terminal's Ctrl-C comes as SIGINT, which a background job of a
    // script ignores): the build removes its staging folder and ends by the signal.
    for (const char *szSignal : {"TERM", "HUP"}) {
        SCOPED_TRACE(szSignal);
        EXPECT_EQ(Shell(Build("--cleave-way semi --memory 1") +
                        " & p=$!; while [ ! -s .indexbuild-staging.$p/db.Trypsin.mono.0.pep2pro.dat ]; do sleep 0.005; "
                        "done; kill -" + std::string(szSignal) + " $p; wait $p; s=$?; ls -d .indexbuild-staging.* && "
                        "exit 99; exit $s"),
                  128 + (std::string(szSignal) == "TERM" ? SIGTERM : SIGHUP));
        EXPECT_FALSE(HasStaging());
        EXPECT_EQ(Index(), good);
        EXPECT_EQ(Shell(strRead), 0);
    }
}
