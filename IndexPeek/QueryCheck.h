#ifndef INDEXPEEK_QUERYCHECK_H
#define INDEXPEEK_QUERYCHECK_H

#include <map>
#include <string>

#include <peptideindex/IndexPeek/pquery.h>

// The values of a query file as written, checked before a run acts on them.
// CPQuery reads numbers the way atoi does (abc as 0, -1 as 4294967295) and
// leaves a missing path or meta name empty; a run must refuse those instead.
class CQueryCheck {
public:
    // Reads the file's [query] section; an unreadable file or a file without
    // the section is refused.
    explicit CQueryCheck(const std::string &strPQueryName);

    // Refuses any invalid value, naming its key and value; otherwise puts the
    // checked values into stQuery: numbers as written, path ending in "/",
    // the default result file name.
    void Apply(_PQUERY &stQuery) const;
    // The key has a value in the file (not left to its default).
    bool Given(const std::string &strKey) const;

private:
    const std::string &_Value(const std::string &strKey) const;
    void _Number(const char *szKey, const char *szWhat, uint32_t &tValue) const;
    [[noreturn]] void _Refuse(const std::string &strKey, const std::string &strWhat) const;

    std::string m_strPQueryName;
    std::map<std::string, std::string> m_mapValue; // lower-case key -> value
};

#endif
