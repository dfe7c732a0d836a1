#include "JobFolder.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

CJobFolder::CJobFolder(const std::string &strParent, const std::string &strTag, const std::string &strLinkName,
                       const std::string &strTarget)
    : m_strLinkName(strLinkName)
{
    const std::string strPrefix = "." + strTag + ".";
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(strParent, ec))
        if (entry.path().filename().string().compare(0, strPrefix.size(), strPrefix) == 0) {
            std::error_code ecRemove;
            fs::remove_all(entry.path(), ecRemove);
        }
    char szHost[256] = "host";
    gethostname(szHost, sizeof szHost - 1);
    m_strDir = strParent + "/" + strPrefix + szHost + "." + std::to_string(getpid()) + "/";
    if (!fs::create_directory(m_strDir, ec))
        throw std::runtime_error("cannot create the folder " + m_strDir + " (" + ec.message() + "); is " + strParent +
                                 " writable?");
    fs::create_symlink(strTarget, m_strDir + strLinkName, ec);
    if (ec)
        throw std::runtime_error("cannot link the database into " + m_strDir + ": " + ec.message());
}

CJobFolder::~CJobFolder()
{
    std::error_code ec;
    fs::remove_all(m_strDir, ec);
}

std::vector<std::string> CJobFolder::Files() const
{
    std::vector<std::string> vstr;
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(m_strDir, ec))
        if (entry.path().filename() != m_strLinkName)
            vstr.push_back(entry.path().filename().string());
    std::sort(vstr.begin(), vstr.end());
    return vstr;
}
