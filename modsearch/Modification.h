#ifndef MODSEARCH_MODIFICATION_H
#define MODSEARCH_MODIFICATION_H

#include <cstdint>
#include <string>

namespace ModSearch {

// Where a modification may sit.
enum class EModSite {
    Residue,    // on one of the listed residues, anywhere in the peptide
    PeptideN,   // the peptide's N-terminus (^), optionally only before the listed residues
    PeptideC,   // the peptide's C-terminus ($)
    ProteinN,   // the protein's N-terminus ([): the peptide starts its protein
    ProteinC,   // the protein's C-terminus (]): the peptide ends its protein
};

enum class EModKind { Fixed, Variable };

// One modification: a mass delta and where it may sit.
//
// Text form: DELTA@SITES or NAME[@SITES], then :N for at most N per peptide
// (variable ones). SITES are residue letters (STY), or a terminus mark
// ^ $ [ ] optionally followed by the residues it must sit on (^Q). A NAME
// is one of the common modifications (Oxidation, Phospho, Carbamidomethyl,
// Acetyl, Deamidated, Gln->pyro-Glu) with its monoisotopic and average
// deltas and a default site; a number is taken for both mass kinds.
class CModification {
public:
    // Throws proteomics_sdk::CUsageError naming the text and the accepted form.
    static CModification Parse(const std::string &strText, EModKind eKind);
    // The accepted text form, for messages and help.
    static const char *Form();
    // Names the common modifications, one per line with their default sites.
    static std::string NamedList();

    bool IsTerminal() const { return m_eSite != EModSite::Residue; }
    bool IsNTerminal() const { return m_eSite == EModSite::PeptideN || m_eSite == EModSite::ProteinN; }
    bool IsProteinTerminal() const { return m_eSite == EModSite::ProteinN || m_eSite == EModSite::ProteinC; }
    // The residue may carry it (terminal ones: the residue at the terminus);
    // an empty residue list allows every residue.
    bool AllowsResidue(char c) const
    {
        return m_strResidues.empty() || (c >= 'A' && c <= 'Z' && ((m_tResidueMask >> (c - 'A')) & 1u));
    }
    double Delta(bool bMono) const { return bMono ? m_lfMono : m_lfAvrg; }

    std::string m_strText;     // as given
    std::string m_strName;     // the common name, or empty for a number
    double m_lfMono = 0, m_lfAvrg = 0;
    EModSite m_eSite = EModSite::Residue;
    std::string m_strResidues; // upper-case letters
    uint32_t m_tResidueMask = 0; // the same, bit c - 'A' per letter: placing tests it per residue
    EModKind m_eKind = EModKind::Variable;
    int m_nMax = -1;           // at most this many per peptide; -1: only the set's limit
};

} // namespace ModSearch

#endif
