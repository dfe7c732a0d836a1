#include <peptideindex/SeqStore/RandomReader.h>

#include <cstring>

#include <peptideindex/common/ErrInfo.h>

namespace ProteinIndex {

using proteomics_sdk::CErrInfo;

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
    // Eight bytes a step, each folded in by a multiply: fast, and any changed,
    // moved or removed residue changes the result with near certainty.
    const uint64_t K = 0x9E3779B97F4A7C15ull;
    uint64_t h = K ^ m_tSQSize;
    size_t i = 0;
    for (; i + 8 <= m_tSQSize; i += 8) {
        uint64_t w;
        std::memcpy(&w, m_pSQ + i, 8);
        h = (h ^ w) * K;
        h ^= h >> 29;
    }
    uint64_t w = 0;
    std::memcpy(&w, m_pSQ + i, m_tSQSize - i);
    h = (h ^ w) * K;
    h ^= h >> 32;
    m_tChecksum = h;
    m_bChecksum = true;
    return h;
}

} // namespace ProteinIndex
