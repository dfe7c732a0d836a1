#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

// What every fuzz target shares: a scratch folder of its own process, file
// writing, the fixture index and the answer checks.

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzz {

// One folder per process under /dev/shm or the temp folder, removed at exit, so
// parallel fuzzers never share files and nothing lands in the repository.
class CScratch {
public:
    static const std::string &Dir()
    {
        static CScratch scratch;
        return scratch.m_strDir;
    }

private:
    CScratch()
    {
        // Every input is written to disk: memory-backed /dev/shm keeps that from dominating the run.
        std::error_code ec;
        const std::filesystem::path base = !std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        const std::filesystem::path path = base / ("pepfuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        m_strDir = path.string() + "/";
    }
    ~CScratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }
    std::string m_strDir;
};

// A harness that cannot set up its files would test nothing: stop, saying why
// on the sanitizers' report stream (libFuzzer may have silenced stderr).
[[noreturn]] inline void HarnessFailure(const std::string &strWhat)
{
    __sanitizer_report_error_summary(("fuzz harness: " + strWhat).c_str());
    std::abort();
}

inline void WriteFile(const std::string &strPath, const uint8_t *p, size_t n)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(p), static_cast<std::streamsize>(n));
    if (!out)
        HarnessFailure("cannot write " + strPath);
}

// Through streams, which retry reads and writes that a signal interrupts:
// std::filesystem::copy_file may not, and libFuzzer's timer signals arrive mid-copy.
inline void CopyFile(const std::string &strFrom, const std::string &strTo)
{
    std::ifstream in(strFrom, std::ios::binary);
    const std::string strData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        HarnessFailure("cannot read " + strFrom);
    WriteFile(strTo, reinterpret_cast<const uint8_t *>(strData.data()), strData.size());
}

// The regular files of one folder into another (created).
inline void CopyFolder(const std::string &strFrom, const std::string &strTo)
{
    std::filesystem::create_directories(strTo);
    for (const auto &entry : std::filesystem::directory_iterator(strFrom))
        if (entry.is_regular_file())
            CopyFile(entry.path().string(), strTo + "/" + entry.path().filename().string());
}

// The small valid index built by fuzz_make_seeds (testdata/tiny_index).
inline std::string FixtureDir() { return FUZZ_FIXTURE_DIR "/"; }

// Answer checks (a success must carry the right answer) are on unless
// FUZZ_CRASH_ONLY=1, which leaves only crashes, hangs and huge allocations.
inline bool CheckAnswers()
{
    static const bool bCheck = [] {
        const char *sz = std::getenv("FUZZ_CRASH_ONLY");
        return !(sz && std::string(sz) == "1");
    }();
    return bCheck;
}

// Names what is being exercised (such as which reader) in wrong-answer reports.
inline std::string &Context()
{
    static std::string s_strContext;
    return s_strContext;
}

// A wrong answer given with success: reported like a crash.
[[noreturn]] inline void WrongAnswer(const std::string &strWhat)
{
    const std::string strText = "WRONG ANSWER: " + (Context().empty() ? "" : Context() + ": ") + strWhat;
    // The sanitizers' report stream stays open when libFuzzer silences stderr.
    __sanitizer_report_error_summary(strText.c_str());
    std::error_code ec;
    std::filesystem::remove_all(CScratch::Dir(), ec); // abort() skips CScratch's destructor
    std::abort();
}

} // namespace fuzz

#endif
