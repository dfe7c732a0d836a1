#ifndef INDEXPEEK_PQUERY_H
#define INDEXPEEK_PQUERY_H

#include <cstdint>
#include <string>

// The parameters of one query, as a query file's "query" section holds them.
// Flags act only at exactly 1 (tShowSQEX: at any non-zero value).
struct _PQUERY {
    std::string strResult;    // result file name, appended to strPath
    std::string strMetaName;  // meta file of the index
    std::string strPath;      // directory of the index and of the result file
    std::string strSubString; // only sequences containing it are written; empty: all
    uint32_t tMinMass = 0;    // whole daltons, inclusive
    uint32_t tMaxMass = 0;
    uint32_t tMinLen = 0;          // kept for other callers; a run ignores it
    uint32_t tMaxLen = 0;          // likewise
    uint32_t tMissCleaveSites = 0; // likewise
    uint32_t tShowMass = 0;
    uint32_t tShowSQ = 0;
    uint32_t tShowLen = 0;
    uint32_t tShowMissCleaveSites = 0;
    uint32_t tShowPep2Pro = 0;
    uint32_t tShowSQEX = 0; // sequences with their flanking residues
    uint32_t tPepMap = 0;   // memory-mapped peptide reader
    uint32_t tProMap = 0;   // memory-mapped protein store
};

// Reads and writes query files.
class CPQuery {
public:
    CPQuery() = default;
    ~CPQuery() = default;

    // Every member is assigned; a missing file, section or key gives defaults.
    void ReadPQuery(const std::string &strPQueryName);
    // Replaces the file; a file that cannot be written is a failure.
    void WritePQuery(const std::string &strPQueryName);
    void SetPQuery(_PQUERY stQuery) { m_pQueryPara = stQuery; }
    _PQUERY GetPQuery() const { return m_pQueryPara; }

    _PQUERY m_pQueryPara;
    std::string m_pQueryName;
};

#endif
