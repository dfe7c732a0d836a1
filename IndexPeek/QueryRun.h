#ifndef INDEXPEEK_QUERYRUN_H
#define INDEXPEEK_QUERYRUN_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PeptideIndex.h"
#include "PeptideReaderFactory.h"
#include "pquery.h"

// One query file answered against its index: the peptides of the mass window
// whose sequence holds the query's substring, one tab-separated line each in
// the result file, with progress on the console. Failures are thrown.
class CQueryRun {
public:
    void Run(const std::string &strPQueryName);

    // Progress line for the tCurrent-th of the tSum identifiers after the
    // window's first (both counted from it).
    static void ShowProcess(uint32_t tSum, uint32_t tCurrent, uint32_t &tPercent);

private:
    struct CFileCloser {
        void operator()(std::FILE *fp) const { std::fclose(fp); }
    };
    using FilePtr = std::unique_ptr<std::FILE, CFileCloser>;

    FilePtr _OpenResult(const std::string &strResultPath) const;
    void _WriteHeader(std::FILE *fp) const;
    void _WritePeptide(std::FILE *fp, std::string_view strPep);
    // Each value is followed by two tabs.
    void _AppendNumber(uint32_t t);
    void _AppendMass(double dfMass);
    void _CloseResult(FilePtr fp, const std::string &strResultPath) const;
    // The residues of the record's sequence, without the flanking ones the
    // extended form adds.
    std::string_view _Peptide() const;

    CPQuery m_query;
    PeptideIndex::CPeptideRandomReaderFactory m_factory;
    std::unique_ptr<PeptideIndex::CRandomPeptideReader> m_pReader;
    PeptideIndex::_PEP_SQ_EX m_stPep;
    std::vector<uint32_t> m_vtProID;
    std::string m_strLine; // one result line, reused
    bool m_bSQEX = false;
};

#endif
