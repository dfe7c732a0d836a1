#ifndef TOOLS_JOBFOLDER_H
#define TOOLS_JOBFOLDER_H

#include <string>
#include <vector>

// A job's private folder <parent>/.<tag>.<host>.<pid>/ holding a link to the
// database under the name the index refers to, so the builder reads it there
// and writes beside it. The jobs of a split build may run on several hosts
// over one shared folder: a tag names one job (one range), whose folders
// left on this host by a killed run it removes; others are left alone.
// Removed with the object.
class CJobFolder {
public:
    // Throws std::runtime_error with a message for a person.
    CJobFolder(const std::string &strParent, const std::string &strTag, const std::string &strLinkName,
               const std::string &strTarget);
    CJobFolder(const CJobFolder &) = delete;
    CJobFolder &operator=(const CJobFolder &) = delete;
    ~CJobFolder();

    const std::string &Dir() const { return m_strDir; } // ends in "/"
    // The names of the files written into it, the link left out, sorted.
    std::vector<std::string> Files() const;

private:
    std::string m_strDir;
    std::string m_strLinkName;
};

#endif
