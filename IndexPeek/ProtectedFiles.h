#ifndef INDEXPEEK_PROTECTEDFILES_H
#define INDEXPEEK_PROTECTEDFILES_H

#include <string>
#include <sys/types.h>
#include <vector>

#include <peptideindex/format/MetaHead.h>

// The files a query's result must never replace: every file of the index
// (each name that begins with its stem, mass-to-peptide files included), its
// protein database and the query file. A name is matched in the index's
// folder however that folder is spelt; an existing file is matched by
// identity, so a symlink or hard link to one of them is caught too.
class CProtectedFiles {
public:
    CProtectedFiles(const std::string &strWorkDir, const std::string &strMetaName,
                    const PeptideIndex::_META_HEAD &stHead, const std::string &strPQueryName);

    // Throws CQueryError when strResultPath would replace one of them or names
    // a folder; strWhere says where the path came from ("result_file = ... in ...").
    void CheckResult(const std::string &strResultPath, const std::string &strWhere) const;

private:
    struct CFileID {
        dev_t dev = 0;
        ino_t ino = 0;
        bool operator==(const CFileID &o) const { return dev == o.dev && ino == o.ino; }
    };
    // Names of one folder: exact, or a prefix.
    struct CNameRule {
        CFileID folder;
        std::string strName;
        bool bPrefix;
        const char *szWhat;
    };
    struct CFile {
        CFileID id;
        std::string strPath;
        const char *szWhat;
    };

    static bool _Identify(const std::string &strPath, CFileID &id, bool *pbFolder = nullptr);
    void _AddName(const std::string &strFolder, const std::string &strName, bool bPrefix, const char *szWhat);
    void _AddFile(const std::string &strPath, const char *szWhat);

    std::vector<CNameRule> m_vRules;
    std::vector<CFile> m_vFiles;
};

#endif
