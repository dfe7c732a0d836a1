#ifndef TOOLS_INDEXSTAGING_H
#define TOOLS_INDEXSTAGING_H

#include <string>
#include <vector>

// A build never touches the index it replaces until it is complete: it writes
// into a hidden staging folder beside the database (which holds a link to the
// database, so the builders find it there), and Commit moves the new files into
// place, the meta file last, then removes the files of the old index that the
// new one no longer has (range files of a build with more ranges, and stale
// mass-to-peptide files). A failed build leaves the old index as it was and
// removes its staging folder; an interrupted one removes it too
// (InterruptCleanup.h); a killed one leaves the folder, which the next build
// in that folder removes.
class CIndexStaging {
public:
    // strWorkDir ends in "/"; strDatabaseFile is the FASTA file's name in it.
    // Throws std::runtime_error with a message for a person.
    CIndexStaging(const std::string &strWorkDir, const std::string &strDatabaseFile);
    CIndexStaging(const CIndexStaging &) = delete;
    CIndexStaging &operator=(const CIndexStaging &) = delete;
    ~CIndexStaging();

    const std::string &Dir() const { return m_strDir; } // ends in "/"

    // Moves the staged files of the index named strStem (e.g. "DB.Trypsin.mono")
    // into place; strMass2PepStem is the stem of its mass-to-peptide files
    // (e.g. "DB.Trypsin.mono" or "DB.Trypsin.average"). Returns the paths of
    // the files moved. Throws std::runtime_error when a move fails.
    std::vector<std::string> Commit(const std::string &strStem, const std::string &strMass2PepStem);

private:
    void _RemoveAbandoned() const;

    std::string m_strWorkDir;
    std::string m_strDir;
    std::string m_strLink;
};

#endif
