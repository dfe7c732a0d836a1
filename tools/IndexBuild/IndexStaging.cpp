/*
 * Keeps a running build's output apart from the live index and swaps it in by renames. The
 * constructor sweeps the folders of dead processes, makes one named after its own process id and
 * links the database into it; builders write to Dir(), and Commit moves the results up into the
 * working folder. The process id in the name ties a folder to its owner. The object owns the
 * folder, so it must live until Commit has returned.
 */
#include <peptideindex/tools/IndexBuild/IndexStaging.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <unistd.h>

#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/mass_index/Mass2PepFiles.h>

namespace fs = std::filesystem;

namespace {

const char *const STAGING_PREFIX = ".indexbuild-staging.";

bool EndsWith(const std::string &str, const std::string &strEnd)
{
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // ending.
    return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// stem.N<ext> for a decimal N: a range file of the index named stem.
bool IsRangeFile(const std::string &strName, const std::string &strStem, const char *szExt)
{
    if (strName.compare(0, strStem.size() + 1, strStem + ".") != 0 || !EndsWith(strName, szExt))
        return false;
    const size_t tStart = strStem.size() + 1, tEnd = strName.size() - std::strlen(szExt);
    // For stem DB and ending .dat, DB.12.dat gives 3 and 5, the digits 12. DB.dat gives 3 and 2,
    // so the order test must come before the iterators are used.
    return tEnd > tStart && std::all_of(strName.begin() + tStart, strName.begin() + tEnd, ::isdigit);
}

} // namespace

CIndexStaging::CIndexStaging(const std::string &strWorkDir, const std::string &strDatabaseFile)
    : m_strWorkDir(strWorkDir)
{
    _RemoveAbandoned();
    m_strDir = strWorkDir + STAGING_PREFIX + std::to_string(getpid()) + "/";
    std::error_code ec;
    // A leftover under this same, reused process id passes the sweep, since the id is alive again.
    fs::remove_all(m_strDir, ec);
    if (!fs::create_directory(m_strDir, ec))
        throw std::runtime_error("cannot create the staging folder " + m_strDir + " beside the database (" +
                                 ec.message() + "); is " + strWorkDir + " writable?");
    m_strLink = m_strDir + strDatabaseFile;
    // The target is absolute because a relative one would be resolved from inside the staging
    // folder.
    fs::create_symlink(fs::absolute(strWorkDir + strDatabaseFile), m_strLink, ec);
    if (ec)
        throw std::runtime_error("cannot link the database into " + m_strDir + ": " + ec.message());
}

CIndexStaging::~CIndexStaging()
{
    std::error_code ec;
    // This removes the link, not the database it points to. Errors go to ec, as a destructor must
    // not throw.
    fs::remove_all(m_strDir, ec);
}

void CIndexStaging::_RemoveAbandoned() const
{
    // Staging folders of builds that were killed: their process is gone.
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(m_strWorkDir, ec)) {
        const std::string strName = entry.path().filename().string();
        if (strName.compare(0, std::strlen(STAGING_PREFIX), STAGING_PREFIX) != 0)
            continue;
        const long lPid = std::strtol(strName.c_str() + std::strlen(STAGING_PREFIX), nullptr, 10);
        // Signal 0 only asks whether the process exists. EPERM means it does, under another user,
        // so only ESRCH counts as gone. A name without a number yields 0, which kill would take as
        // the caller's process group.
        if (lPid > 0 && kill(static_cast<pid_t>(lPid), 0) != 0 && errno == ESRCH) {
            std::error_code ecRemove;
            fs::remove_all(entry.path(), ecRemove);
        }
    }
}

std::vector<std::string> CIndexStaging::Commit(const std::string &strStem, const std::string &strMass2PepStem)
{
    // Everything the build wrote, the meta file last: until it moves, readers
    // see the old index's meta file.
    std::vector<std::string> vstrNames;
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(m_strDir, ec))
        if (entry.path().string() != m_strLink)
            vstrNames.push_back(entry.path().filename().string());
    const std::string strMeta = PeptideIndex::MetaFileName(strStem);
    // With names a, meta, b the order becomes a, b, meta.
    std::stable_partition(vstrNames.begin(), vstrNames.end(), [&](const std::string &s) { return s != strMeta; });

    std::vector<std::string> vstrMoved;
    for (const std::string &strName : vstrNames) {
        const std::string strTo = m_strWorkDir + strName;
        // Staging lies inside the working folder, so a rename normally suffices and replaces an
        // old file of the same name.
        fs::rename(m_strDir + strName, strTo, ec);
        if (ec)
            throw std::runtime_error("cannot move " + strName + " into " + m_strWorkDir + ": " + ec.message());
        vstrMoved.push_back(strTo);
    }

    // Files of the old index that the new one does not have.
    const std::set<std::string> setNew(vstrNames.begin(), vstrNames.end());
    for (const fs::directory_entry &entry : fs::directory_iterator(m_strWorkDir, ec)) {
        const std::string strName = entry.path().filename().string();
        if (setNew.count(strName))
            continue;
        // If the old index had ranges 0 to 5 and the new one 0 to 3, the files numbered 4 and 5
        // are caught here.
        bool bOld = false;
        for (PeptideIndex::ERangeFile eKind : PeptideIndex::ALL_RANGE_FILES)
            bOld = bOld || IsRangeFile(strName, strStem, PeptideIndex::RangeFileExt(eKind));
        for (const char *szExt : {PeptideIndex::MASS2PEP_IDX_EXT, PeptideIndex::MASS2PEP_DAT_EXT})
            bOld = bOld || IsRangeFile(strName, strMass2PepStem, szExt);
        bOld = bOld || strName == PeptideIndex::SourceFileName(strMeta);
        if (bOld) {
            // The new index is already in place, so a leftover that cannot be removed does not
            // fail the commit.
            std::error_code ecRemove;
            fs::remove(entry.path(), ecRemove);
        }
    }
    return vstrMoved;
}
