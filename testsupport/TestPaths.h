#ifndef SUITETEST_TESTPATHS_H
#define SUITETEST_TESTPATHS_H

// Where the shared fixtures, the shipped data and the built programs are, and
// whole-file reading and writing.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace suitetest {

// A file under testdata/, e.g. "plugins/three.fasta".
inline std::string TestDataPath(const std::string &strName) { return std::string(SUITE_TESTDATA_DIR) + "/" + strName; }
// A file under share/, e.g. "aa.ini".
inline std::string SharePath(const std::string &strName) { return std::string(SUITE_SHARE_DIR) + "/" + strName; }
// A program of this build, e.g. "IndexBuild".
inline std::string ProgramPath(const std::string &strName) { return std::string(SUITE_BIN_DIR) + "/" + strName; }

inline std::string ReadFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string &strPath, const std::string &strData)
{
    std::ofstream(strPath, std::ios::binary | std::ios::trunc) << strData;
}

inline bool Exists(const std::string &strPath)
{
    std::error_code ec;
    return std::filesystem::exists(strPath, ec);
}

// The real proteome of Debian's package mmseqs2-examples; the tests that need
// it skip without it.
inline std::string ProteomeFastaGz() { return "/usr/share/doc/mmseqs2/example-data/DB.fasta.gz"; }

// Decompresses a gzip file; true when it worked.
inline bool Gunzip(const std::string &strGz, const std::string &strPath)
{
    return std::system(("gzip -dc '" + strGz + "' > '" + strPath + "'").c_str()) == 0;
}

} // namespace suitetest

#endif
