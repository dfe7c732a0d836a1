#ifndef MODSEARCH_PROTEINENDS_H
#define MODSEARCH_PROTEINENDS_H

#include <cstdint>
#include <string>
#include <vector>

#include <peptideindex/read/PeptideDatReaderBase.h>
#include <peptideindex/SeqStore/RandomReader.h>

namespace ModSearch {

// Whether a peptide sits at a terminus of at least one of its proteins: the
// peptide read last is looked for at both ends of every protein its list
// names. It starts a protein when the protein begins with it, or with an
// initiator M and then it (the index holds those peptides); it ends one when
// the protein ends with it. Any one protein decides each end on its own: a
// peptide that starts protein A and ends protein B may carry both ends'
// modifications.
class CProteinEnds {
public:
    CProteinEnds(PeptideIndex::CPeptideDatReaderBase &reader, const ProteinIndex::CRandomReader &store)
        : m_reader(reader), m_store(store)
    {
    }
    // stPep must be the peptide the reader read last; strResidues its residues.
    void Find(const PeptideIndex::_PEP_SQ_EX &stPep, const std::string &strResidues, bool &bN, bool &bC);

private:
    PeptideIndex::CPeptideDatReaderBase &m_reader;
    const ProteinIndex::CRandomReader &m_store;
    std::vector<uint32_t> m_vtPro;
    std::string m_strProtein;
};

} // namespace ModSearch

#endif
