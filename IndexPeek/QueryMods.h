#ifndef INDEXPEEK_QUERYMODS_H
#define INDEXPEEK_QUERYMODS_H

#include <cstdint>
#include <string>

#include <peptideindex/modsearch/ModSet.h>

// The modification keys of a query file's [query] section, checked:
// var_mod and fixed_mod (modifications, separated by commas or blanks),
// max_mods (variable ones per peptide, default 3) and max_isoforms (forms
// per peptide, default 0: all). Without var_mod and fixed_mod the query is
// the unmodified one and the other two keys are refused.
class CQueryMods {
public:
    // Throws CQueryError naming the key, its value and the file.
    explicit CQueryMods(const std::string &strPQueryName);

    bool Active() const { return !m_set.Empty(); }
    const ModSearch::CModSet &Set() const { return m_set; }
    uint32_t IsoformCap() const { return m_tIsoforms; }

private:
    ModSearch::CModSet m_set;
    uint32_t m_tIsoforms = 0;
};

#endif
