/*
 * Gives tests the paths of fixtures, files in a scratch folder named after the process id, and a
 * capture of std::cout. WriteScratch reaches the folder through ScratchPath, which creates it on
 * demand; RemoveScratch builds the same folder name again, so the two spellings must stay equal.
 */
#ifndef PLUGINS_TESTS_TESTFILES_H
#define PLUGINS_TESTS_TESTFILES_H

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

// Test helpers shared by the plug-in tests.
namespace plugin_tests {

inline std::string Fixture(const std::string &strName)
{
    return std::string(SUITE_TESTDATA_DIR) + "/plugins/" + strName;
}

// A file in a per-process scratch folder, removed with the folder's owner.
inline std::string ScratchPath(const std::string &strName)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("plugins_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / strName).string();
}

inline std::string WriteScratch(const std::string &strName, const std::string &strContent)
{
    const std::string strPath = ScratchPath(strName);
    std::ofstream(strPath, std::ios::binary) << strContent;
    return strPath;
}

inline std::string ReadWhole(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void RemoveScratch()
{
    // With an error_code a failed removal does not throw, and a folder that was never made is no
    // error.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("plugins_test_" + std::to_string(::getpid())),
                                ec);
}

// Silences std::cout while alive and keeps what was written.
class CCoutCapture {
public:
    CCoutCapture() : m_pOld(std::cout.rdbuf(m_ss.rdbuf())) {}
    ~CCoutCapture() { std::cout.rdbuf(m_pOld); }
    std::string Text() const { return m_ss.str(); }

private:
    // Declared before m_pOld because members are built in this order and m_pOld's initialiser
    // already uses m_ss.
    std::ostringstream m_ss;
    std::streambuf *m_pOld;
};

} // namespace plugin_tests

#endif
