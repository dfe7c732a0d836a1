#ifndef INDEXPEEK_QUERYRUN_H
#define INDEXPEEK_QUERYRUN_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <peptideindex/format/MetaHead.h>
#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/IndexPeek/pquery.h>

class CQueryCheck;
class CQueryMods;
class CResultFile;

// One query file answered against its index: the peptides of the mass window
// whose sequence holds the query's substring, one tab-separated line each in
// the result file, with progress on the console. Failures are thrown: a
// CQueryError for what the person can fix in the query, a runtime error with
// the libraries' trace when the index cannot be read.
//
// A peptide-only index is read too; it has no protein lists and no flanking
// residues, so those columns are left out unless the query asks for them by
// name, which is refused.
class CQueryRun {
public:
    void Run(const std::string &strPQueryName);

    // Progress line for the tCurrent-th of the tSum identifiers after the
    // window's first (both counted from it).
    static void ShowProcess(uint32_t tSum, uint32_t tCurrent, uint32_t &tPercent);

private:
    // Where the result goes; refused when it would replace a file of the index.
    std::string _ResultPath(const CQueryCheck &check, const std::string &strPQueryName,
                            const PeptideIndex::_META_HEAD &stHead) const;
    void _CheckPeptideOnly(const CQueryCheck &check, const std::string &strPQueryName);
    // Into m_stPep, whichever kind of record the index holds.
    void _ReadPeptide(uint32_t tID);
    // With modifications set, a last column ModSQ holds each form in ProForma.
    void _WriteHeader(std::FILE *fp, bool bMods) const;
    void _WritePeptide(std::FILE *fp, std::string_view strPep, const std::string *pModSQ = nullptr);
    // One line per modified form of the window, its mass the modified one.
    void _RunModified(const CQueryMods &mods, CResultFile &result);
    // Each value is followed by two tabs.
    void _AppendNumber(uint32_t t);
    void _AppendMass(double dfMass);
    // The residues of the record's sequence, without the flanking ones the
    // extended form adds.
    std::string_view _Peptide() const;

    CPQuery m_query;
    PeptideIndex::CPeptideRandomReaderFactory m_factory;
    std::unique_ptr<PeptideIndex::CRandomPeptideReader> m_pReader;
    PeptideIndex::_PEP_SQ_EX m_stPep;
    PeptideIndex::_PEP_SQ m_stPlain; // peptide-only records
    std::vector<uint32_t> m_vtProID;
    std::string m_strLine; // one result line, reused
    bool m_bSQEX = false;
    bool m_bExtended = true; // false: a peptide-only index
};

#endif
