/*
 * Gives one job a scratch folder that lasts as long as the object. The constructor builds a name
 * prefix from tag and host, removes matching folders whose process is gone, then creates its own
 * and links the target into it. Files() later lists what was written beside the link. The host is
 * part of the name because a process id can be checked only on the machine it belongs to.
 */
#include "JobFolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

CJobFolder::CJobFolder(const std::string &strParent, const std::string &strTag, const std::string &strLinkName,
                       const std::string &strTarget)
    : m_strLinkName(strLinkName)
{
    // The array is zero-filled and its last byte is kept out of the call, so a long name stays
    // terminated.
    char szHost[256] = "host";
    gethostname(szHost, sizeof szHost - 1);
    // Folders of this job left by a killed run on this host: their process is
    // gone. Another host's are left to the finish, which removes the work folder.
    const std::string strPrefix = "." + strTag + "." + szHost + ".";
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(strParent, ec)) {
        const std::string strName = entry.path().filename().string();
        if (strName.compare(0, strPrefix.size(), strPrefix) != 0)
            continue;
        const long lPid = std::strtol(strName.c_str() + strPrefix.size(), nullptr, 10);
        // Only ESRCH proves the process gone; EPERM means it runs under another user.
        if (lPid > 0 && kill(static_cast<pid_t>(lPid), 0) != 0 && errno == ESRCH) {
            std::error_code ecRemove;
            fs::remove_all(entry.path(), ecRemove);
        }
    }
    m_strDir = strParent + "/" + strPrefix + std::to_string(getpid()) + "/";
    if (!fs::create_directory(m_strDir, ec))
        throw std::runtime_error("cannot create the folder " + m_strDir + " (" + ec.message() + "); is " + strParent +
                                 " writable?");
    // The target is stored as given, so a relative one would resolve from inside the job folder.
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
    // Directory order is unspecified; sorting makes the list repeatable.
    std::sort(vstr.begin(), vstr.end());
    return vstr;
}
