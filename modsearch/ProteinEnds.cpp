/*
 * Decides by comparing sequences whether the peptide read last begins or ends one of its proteins,
 * stopping once both are found.
 */
#include <peptideindex/modsearch/ProteinEnds.h>

namespace ModSearch {

void CProteinEnds::Find(const PeptideIndex::_PEP_SQ_EX &stPep, const std::string &strResidues, bool &bN, bool &bC)
{
    bN = bC = false;
    m_vtPro.clear(); // the reader appends
    m_reader.GetProIDByPos(stPep.cDatNum, stPep.tInvertedFilesPos, m_vtPro);
    const size_t tLen = strResidues.size();
    for (uint32_t tPro : m_vtPro) {
        m_store.ReadProteinSQ(m_strProtein, tPro);
        const size_t tSize = m_strProtein.size();
        if (tSize < tLen)
            continue;
        // EPTIDEK begins MEPTIDEK this way, at offset 1. The length test in the loop keeps tSize -
        // tLen below from wrapping around.
        if (m_strProtein.compare(0, tLen, strResidues) == 0 ||
            (tSize > tLen && m_strProtein[0] == 'M' && m_strProtein.compare(1, tLen, strResidues) == 0))
            bN = true;
        if (m_strProtein.compare(tSize - tLen, tLen, strResidues) == 0)
            bC = true;
        if (bN && bC)
            return;
    }
}

} // namespace ModSearch
