/*
 * Checks peptide ranges against the buffer a store has set, and digests that buffer on demand. The
 * digest is kept until _SetSQBuffer clears its flag.
 */
#include <peptideindex/SeqStore/RandomReader.h>

#include <cstring>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/SeqStore/ResidueChecksum.h>

namespace ProteinIndex {

using proteomics_sdk::CErrInfo;

// Once tPos is known not to exceed the size, cLen is compared with what remains, so a huge tPos
// cannot wrap a sum.
std::string_view CRandomReader::PeekPepSQ(size_t tPos, unsigned char cLen) const
{
    // A gap byte inside the range means it crosses a protein boundary.
    if (tPos > m_tSQSize || cLen > m_tSQSize - tPos || (cLen && std::memchr(m_pSQ + tPos, '\0', cLen)))
        _ThrowBadRange("ReadPepSQ", tPos, cLen);
    return std::string_view(m_pSQ + tPos, cLen);
}

void CRandomReader::_ThrowBadRange(const char *szMethod, size_t tPos, size_t tLen) const
{
    CErrInfo err("CRandomReader", szMethod, "Position outside the protein sequences!");
    err.Append("tPos = " + std::to_string(tPos));
    err.Append("cLen = " + std::to_string(tLen));
    err.Append("tSize = " + std::to_string(m_tSQSize));
    proteomics_sdk::ThrowErr(err);
}

uint64_t CRandomReader::GetResidueChecksum() const
{
    if (m_bChecksum)
        return m_tChecksum;
    CResidueChecksum sum(m_tSQSize);
    // Fold stops at the last whole word: of 42 bytes it takes 40 and leaves 2 to Finish.
    const size_t tFolded = sum.Fold(m_pSQ, m_tSQSize);
    m_tChecksum = sum.Finish(m_pSQ + tFolded, m_tSQSize - tFolded);
    m_bChecksum = true;
    return m_tChecksum;
}

} // namespace ProteinIndex
