#ifndef PYTHON_PYINDEX_H
#define PYTHON_PYINDEX_H

#include <peptideindex/format/IndexSettings.h>
#include <peptideindex/format/MetaHead.h>
#include <peptideindex/mass_index/Mass2PepIndexReader.h>
#include <peptideindex/read/RandomPeptideReader.h>
#include <peptideindex/SeqStore/RandomReader.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pyindex {

// One peptide of an index as Python sees it.
struct CPyPeptide {
    uint32_t tID = 0;
    std::string strSequence;
    double dfMass = 0;                // residue mass (no water), as the index stores it
    char cPrev = '-', cNext = '-';    // flanking residues; '-' at a protein end or when not stored
    uint32_t tMissed = 0;
    std::vector<uint32_t> vtProteins; // protein numbers (empty for a peptide-only index)
    std::vector<std::string> vstrProteinNames;
};

// Columns of a mass window, one entry per peptide.
struct CPyWindowColumns {
    std::vector<uint32_t> vtID;
    std::vector<double> vdfMass;
    std::vector<uint8_t> vcLength;
    std::vector<int64_t> vnFirstProtein; // -1 where the index keeps no protein lists
};

// One modified form of a peptide in a window.
struct CPyModifiedForm {
    uint32_t tID = 0;
    std::string strSequence; // residues
    std::string strProForma; // e.g. PEPTM[+15.9949]IDE
    double dfMass = 0;       // modified residue mass
    std::vector<std::pair<uint32_t, std::string>> vMods; // (site, modification): 0 N-term, 1..L residues, L+1 C-term
};

struct CPyModifiedAnswer {
    std::vector<CPyModifiedForm> vForms; // mass order
    uint64_t tCutForms = 0;              // left out by the per-peptide cap
    std::string strUncovered;            // what the index's mass window could not answer; empty if all
};

// An open index: its peptide reader (whose protein store names proteins) and,
// on first use, its mass-to-peptide reader. Not for several threads at once.
class CPyIndex {
public:
    // Throws FileNotFoundError-worthy std::runtime_error kinds through the caller's guard.
    CPyIndex(const std::string &strMetaPath, bool bMap);
    ~CPyIndex();
    CPyIndex(const CPyIndex &) = delete;
    CPyIndex &operator=(const CPyIndex &) = delete;

    uint32_t Size() const { return m_stHead.tUniquePepSQNum; }
    bool HasProteinLists() const { return m_stHead.bPep2Pro; }
    CPyPeptide Get(uint32_t tID, bool bNames = true);
    // Peptides with dfLow <= mass <= dfHigh, in identifier (and so mass) order.
    std::vector<CPyPeptide> Window(double dfLow, double dfHigh);
    void WindowColumns(double dfLow, double dfHigh, CPyWindowColumns &cols);
    // First identifier and mass of every distinct mass in the window, through the mass-to-peptide index.
    void Masses(double dfLow, double dfHigh, std::vector<uint32_t> &vtID, std::vector<double> &vdfMass);

    // Modified forms in [dfLow, dfHigh] (inclusive) of the modification texts given
    // (e.g. "Oxidation@M", "79.966331@STY", "42.010565@["); tCap forms per peptide at most (0: all).
    CPyModifiedAnswer Modified(double dfLow, double dfHigh, const std::vector<std::string> &vVariable,
                               const std::vector<std::string> &vFixed, int nMaxMods, uint32_t tCap);

    std::string ProteinName(uint32_t tProID) const;
    size_t ProteinCount() const;
    const PeptideIndex::_META_HEAD &Head() const { return m_stHead; }
    const PeptideIndex::CIndexSettings &Settings() const { return m_settings; }
    std::vector<std::pair<double, double>> Ranges() const { return m_vRanges; }
    const std::string &MetaPath() const { return m_strMetaPath; }
    void Close();

private:
    // The identifiers [first, last) whose masses lie in the window.
    std::pair<uint32_t, uint32_t> _WindowIDs(double dfLow, double dfHigh);
    double _Mass(uint32_t tID);
    void _Read(uint32_t tID, PeptideIndex::_PEP_SQ_EX &st);
    void _CheckOpen() const;

    std::string m_strMetaPath, m_strDir, m_strName;
    bool m_bMap;
    PeptideIndex::_META_HEAD m_stHead;
    PeptideIndex::CIndexSettings m_settings;
    std::vector<std::pair<double, double>> m_vRanges;
    std::unique_ptr<PeptideIndex::CRandomPeptideReader> m_pReader;
    const ProteinIndex::CRandomReader *m_pStore = nullptr; // the reader's own (protein names)
    std::unique_ptr<PeptideIndex::CMass2PepIndexReader> m_pMass2Pep;
    std::unique_ptr<PeptideIndex::CRandomPeptideReader> m_pPlainReader; // bare sequences, for the modification search
    std::vector<uint32_t> m_vtList;
};

} // namespace pyindex

#endif
