/*
 * Keeps a query's result from replacing the index, its database or the query file. The constructor
 * gathers name rules tied to a folder, and the device and inode of files that exist; CheckResult
 * tests a path against both. The names cover files not yet on disk, the identities cover links
 * with unrelated names. The identities are those found at construction, so a protected file
 * created later is matched by its name alone.
 */
#include <peptideindex/IndexPeek/ProtectedFiles.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/IndexPeek/QueryError.h>

namespace fs = std::filesystem;

namespace {

const char *const INDEX_FILE = "a file of the index";
// The constructor compares this pointer, not the text, so database rules must be given this very
// constant.
const char *const DATABASE = "the index's protein database";

bool StartsWith(const std::string &str, const std::string &strStart)
{
    // compare clips the range to the length of str, so a shorter str just fails to match.
    return str.compare(0, strStart.size(), strStart) == 0;
}

std::string FolderOf(const fs::path &path)
{
    // A bare name such as DB.meta has no parent part, and an empty folder could not be looked up
    // by stat.
    return path.has_parent_path() ? path.parent_path().string() : ".";
}

} // namespace

CProtectedFiles::CProtectedFiles(const std::string &strWorkDir, const std::string &strMetaName,
                                 const PeptideIndex::_META_HEAD &stHead, const std::string &strPQueryName)
{
    // The meta name may itself hold a folder.
    const fs::path pathMeta = strWorkDir + strMetaName;
    // A work directory idx/ and a meta name sub/DB.meta give the folder idx/sub and the name
    // DB.meta. The two were joined as plain text, so strWorkDir has to bring its own final slash.
    const std::string strIndexDir = FolderOf(pathMeta), strMeta = pathMeta.filename().string();
    const std::string strStem = PeptideIndex::StemOfMetaName(strMeta);
    // The header field may be filled to its last byte without a terminator, hence the bounded
    // length.
    const std::string strDB(stHead.cDBName, strnlen(stHead.cDBName, sizeof stHead.cDBName));

    _AddName(strIndexDir, strMeta, false, "the index's meta file");
    // The added dot ends the stem: with DB, the prefix covers DB.x but leaves DB2.x free.
    _AddName(strIndexDir, strStem + ".", true, INDEX_FILE);
    // The header yields a stem of its own, which covers the files even where it differs from the
    // meta file's name.
    _AddName(strIndexDir, PeptideIndex::IndexStem("", stHead) + ".", true, INDEX_FILE);
    if (!stHead.bMono) // mass-to-peptide files spell it out
        _AddName(strIndexDir, PeptideIndex::Mass2PepIndexStem("", stHead) + ".", true, INDEX_FILE);
    // The readers look for the database under these names, in the work directory.
    for (const char *szSuffix : {"", ".fasta", ".fa"}) {
        // The name rule holds even while no such file exists; the identity below it adds links to
        // one that does.
        _AddName(strWorkDir, strDB + szSuffix, false, DATABASE);
        _AddFile(strWorkDir + strDB + szSuffix, DATABASE);
    }

    // Every existing file of the index, by identity.
    std::error_code ec;
    // With ec given, a folder that cannot be opened ends the loop at once instead of throwing.
    for (const fs::directory_entry &entry : fs::directory_iterator(strIndexDir, ec)) {
        const std::string strName = entry.path().filename().string();
        // Database rules belong to the work directory, which can be another folder than the one
        // listed here, and their files were added above. One matching rule is enough for a file.
        for (const CNameRule &rule : m_vRules)
            if (rule.szWhat != DATABASE)
                if (rule.bPrefix ? StartsWith(strName, rule.strName) : strName == rule.strName) {
                    _AddFile(entry.path().string(), rule.szWhat);
                    break;
                }
    }
    _AddFile(strPQueryName, "the query file itself");
}

// Returns false, with id and pbFolder untouched, when stat cannot reach the path.
bool CProtectedFiles::_Identify(const std::string &strPath, CFileID &id, bool *pbFolder)
{
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0) // follows symlinks: a link is its target
        return false;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    if (pbFolder)
        *pbFolder = S_ISDIR(st.st_mode);
    return true;
}

void CProtectedFiles::_AddName(const std::string &strFolder, const std::string &strName, bool bPrefix,
                               const char *szWhat)
{
    CFileID id;
    // A folder that does not exist has no identity to compare with, so it gets no rule.
    if (_Identify(strFolder, id))
        m_vRules.push_back({id, strName, bPrefix, szWhat});
}

void CProtectedFiles::_AddFile(const std::string &strPath, const char *szWhat)
{
    CFileID id;
    if (_Identify(strPath, id))
        m_vFiles.push_back({id, strPath, szWhat});
}

void CProtectedFiles::CheckResult(const std::string &strResultPath, const std::string &strWhere) const
{
    auto fnRefuse = [&](const std::string &strPath, const char *szWhat) {
        throw CQueryError(strWhere + " would write over " + strPath + ", " + szWhat +
                          "; choose another result_file");
    };
    const fs::path path = strResultPath;
    const std::string strName = path.filename().string();
    CFileID id;
    bool bFolder = false;
    // The name is empty when the path ends in a slash; the stat catches an existing folder written
    // without one.
    if (strName.empty() || strName == "." || strName == ".." || (_Identify(strResultPath, id, &bFolder) && bFolder))
        throw CQueryError(strWhere + " names a folder; name the file to write, e.g. result_file = pquery.txt");
    CFileID folder;
    // Names come first because the result file usually need not exist yet. Comparing folder
    // identities makes ./idx and idx the same place.
    if (_Identify(FolderOf(path), folder))
        for (const CNameRule &rule : m_vRules)
            if (rule.folder == folder && (rule.bPrefix ? StartsWith(strName, rule.strName) : strName == rule.strName))
                fnRefuse(strResultPath, rule.szWhat);
    // The message then names the protected file itself, not the link that led to it.
    if (_Identify(strResultPath, id))
        for (const CFile &file : m_vFiles)
            if (file.id == id)
                fnRefuse(file.strPath, file.szWhat);
}
