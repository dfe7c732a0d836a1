#ifndef PEPTIDEINDEX_INDEXSETTINGS_H
#define PEPTIDEINDEX_INDEXSETTINGS_H

// How an index was made: every setting that changes which peptides it holds
// or what they weigh, as "key = value" lines that follow the database lines
// of the index's source file (IndexSource.h):
//   database_file = DB.fasta
//   cleave_way = specific
//   enzyme = Trypsin
//   enzyme_cleave = KR
//   ...
// A reader shows them, and a rebuild compares them with the index it
// replaces. Readers of an older library read the first three lines only; an
// index from before these lines has none (Empty()).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PeptideIndex {

class CIndexSettings {
public:
    using Item = std::pair<std::string, std::string>;

    // The keys in the order they are written.
    static constexpr const char *DATABASE_FILE = "database_file";
    static constexpr const char *CLEAVE_WAY = "cleave_way";
    static constexpr const char *ENZYME = "enzyme";
    static constexpr const char *ENZYME_CLEAVE = "enzyme_cleave";
    static constexpr const char *ENZYME_NO_CLEAVE = "enzyme_no_cleave";
    static constexpr const char *ENZYME_SENSE = "enzyme_sense";
    static constexpr const char *MISSED_CLEAVAGES = "missed_cleavages";
    static constexpr const char *MIN_LENGTH = "min_length";
    static constexpr const char *MAX_LENGTH = "max_length";
    static constexpr const char *MIN_MASS = "min_mass";
    static constexpr const char *MAX_MASS = "max_mass";
    static constexpr const char *MASSES = "masses";
    static constexpr const char *MET_CLIPPING = "initiator_met_removal";
    static constexpr const char *PROTEIN_LISTS = "protein_lists";
    static constexpr const char *SKIP_WEIGHTLESS = "skip_weightless";
    static constexpr const char *AA_TABLE = "aa_table";
    static constexpr const char *AA_MASSES = "aa_masses";
    static constexpr const char *VERSION = "version";

    // Replaces the value of strKey, or appends the item.
    void Set(const std::string &strKey, const std::string &strValue);
    // The value of strKey; empty when the index does not record it.
    std::string Get(const std::string &strKey) const;
    const std::vector<Item> &Items() const { return m_vItems; }
    bool Empty() const { return m_vItems.empty(); }

    // The settings, one "key = value" line each.
    std::string Text() const;
    // Reads lines written by Text(); other lines are skipped.
    static CIndexSettings Parse(const std::string &strText);

    // "key: old -> new" for every setting that changes the peptides and
    // differs (where the database file and the table's path are not such
    // settings); empty when the two agree. An index without settings agrees
    // with nothing, so the caller compares what older indexes hold instead.
    std::vector<std::string> Differences(const CIndexSettings &other) const;

    // The recorded residue masses (AA_MASSES, "A:71.03711 B:114.53494 ...") in
    // integer mass units, indexed by byte; false, vt untouched, unless all 26
    // letters are there in that form.
    bool ResidueMassUnits(std::vector<uint32_t> &vt) const;

    // The database file's name when the settings name one that may be opened
    // beside the index: a plain file name, nothing that leaves the folder.
    std::string DatabaseFile() const;

private:
    std::vector<Item> m_vItems;
};

} // namespace PeptideIndex

#endif
