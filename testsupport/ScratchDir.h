#ifndef SUITETEST_SCRATCHDIR_H
#define SUITETEST_SCRATCHDIR_H

// A fresh scratch directory, removed with everything in it when the object
// goes. Named after the running test, the process and a counter, so parallel
// test programs and several directories of one test never meet.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace suitetest {

class CScratchDir {
public:
    // Enter: the builders and writers put their logs and dumps in the current
    // directory, so it can be made current while the object lives.
    enum class ECwd { Keep, Enter };

    explicit CScratchDir(ECwd eCwd = ECwd::Keep, const std::string &strTag = "")
    {
        static std::atomic<unsigned> s_tCount{0};
        std::string strName = strTag.empty() ? TestName() : strTag;
        for (char &c : strName)
            if (c == '/' || c == ' ')
                c = '_';
        m_path = std::filesystem::temp_directory_path() /
                 ("suite_" + std::to_string(::getpid()) + "_" + std::to_string(s_tCount++) + "_" + strName);
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        if (eCwd == ECwd::Enter) {
            m_oldCwd = std::filesystem::current_path();
            std::filesystem::current_path(m_path);
        }
    }
    ~CScratchDir()
    {
        std::error_code ec;
        if (!m_oldCwd.empty())
            std::filesystem::current_path(m_oldCwd, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    CScratchDir(const CScratchDir &) = delete;
    CScratchDir &operator=(const CScratchDir &) = delete;

    const std::filesystem::path &FsPath() const { return m_path; }
    // With a trailing "/", the form the libraries take a work directory in.
    std::string Dir() const { return m_path.string() + "/"; }
    std::string Path(const std::string &strName) const { return Dir() + strName; }

    // Writes strData to a file of the directory (folders created) and returns its path.
    std::string Write(const std::string &strName, const std::string &strData) const
    {
        const std::filesystem::path path = m_path / strName;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << strData;
        return path.string();
    }

    // strDBName + ".fasta" holding one protein per sequence, named P0, P1, ...
    std::string WriteFasta(const std::string &strDBName, const std::vector<std::string> &vSQ) const
    {
        std::string strText;
        for (size_t i = 0; i < vSQ.size(); ++i)
            strText += ">P" + std::to_string(i) + " protein " + std::to_string(i) + "\n" + vSQ[i] + "\n";
        return Write(strDBName + ".fasta", strText);
    }

    // The files of the folder whose names start with strPrefix: name -> bytes.
    std::map<std::string, std::string> Contents(const std::string &strPrefix) const
    {
        std::map<std::string, std::string> mapFiles;
        for (const auto &entry : std::filesystem::directory_iterator(m_path)) {
            const std::string strName = entry.path().filename().string();
            if (strName.rfind(strPrefix, 0) == 0) {
                std::ifstream in(entry.path(), std::ios::binary);
                mapFiles[strName].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return mapFiles;
    }

private:
    static std::string TestName()
    {
        const auto *pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        if (pInfo)
            return std::string(pInfo->test_suite_name()) + "_" + pInfo->name();
        const auto *pSuite = ::testing::UnitTest::GetInstance()->current_test_suite();
        return pSuite ? pSuite->name() : "test";
    }

    std::filesystem::path m_path, m_oldCwd;
};

} // namespace suitetest

#endif
