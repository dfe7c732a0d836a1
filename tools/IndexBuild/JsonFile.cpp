/*
 * Replaces JSON files through a temporary file and a rename, and reads them back with failures
 * turned into messages that name the file.
 */
#include "JsonFile.h"
#include "FilePtr.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

void WriteJsonFile(const std::string &strPath, const std::string &strText)
{
    // The temporary file sits beside the target so that the rename stays in one folder; the
    // process id keeps two writing processes apart.
    const std::string strTmp = strPath + ".tmp." + std::to_string(getpid());
    proteomics_sdk::CFilePtr fp = proteomics_sdk::OpenFilePtr(strTmp, "w");
    if (!fp)
        throw std::runtime_error("cannot write " + strTmp + ": " + std::strerror(errno));
    // The order matters: fflush hands the buffered text to the system before fsync forces it to
    // disk.
    const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), fp.get()) == strText.size() &&
                          std::fflush(fp.get()) == 0 && fsync(fileno(fp.get())) == 0;
    if (!bWritten || !proteomics_sdk::CloseFilePtr(fp) || std::rename(strTmp.c_str(), strPath.c_str()) != 0) {
        // The text is taken before std::remove, which may change errno.
        const std::string strError = std::strerror(errno);
        std::remove(strTmp.c_str());
        throw std::runtime_error("cannot write " + strPath + ": " + strError);
    }
}

nlohmann::json ReadJsonFile(const std::string &strPath, const char *szWhat)
{
    std::ifstream in(strPath);
    if (!in)
        throw std::runtime_error("cannot read the " + std::string(szWhat) + " " + strPath + ": " + std::strerror(errno));
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        // An empty file also ends up in the handler, since empty text is not valid JSON.
        return nlohmann::json::parse(ss.str());
    } catch (const nlohmann::json::exception &e) {
        throw std::runtime_error("the " + std::string(szWhat) + " " + strPath + " is damaged: not JSON (" + e.what() +
                                 ")");
    }
}
