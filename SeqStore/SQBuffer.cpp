/*
 * Manages one growing block that is either a mapping or a heap array. Room calls _Grow when space
 * runs out, which calls Reserve to move the bytes; any pointer taken earlier is then stale.
 * m_tMapped records which kind _Free must release.
 */
#include <peptideindex/SeqStore/SQBuffer.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

#include <peptideindex/common/HugePages.h>

namespace ProteinIndex {

void CSQBuffer::Reserve(size_t tCapacity)
{
    if (tCapacity <= m_tCapacity)
        return;
    size_t tMapped = proteomics_sdk::HugePageRound(tCapacity);
    void *p = proteomics_sdk::MapHugePages(tCapacity);
    // A mapping offers its whole rounded size as capacity; a heap block keeps tMapped at 0.
    if (p) {
        tCapacity = tMapped;
    } else {
        p = new char[tCapacity];
        tMapped = 0;
    }
    if (m_tSize)
        std::memcpy(p, m_pData, m_tSize);
    // _Free zeroes m_tSize, so the size is saved first.
    const size_t tSize = m_tSize;
    _Free();
    m_pData = static_cast<char *>(p);
    m_tSize = tSize;
    m_tCapacity = tCapacity;
    m_tMapped = tMapped;
}

void CSQBuffer::_Grow(size_t tBytes)
{
    // Geometric, so a file denser in headers than foreseen costs few copies.
    Reserve(std::max(m_tSize + tBytes, 2 * m_tCapacity));
}

void CSQBuffer::Trim()
{
    // Capacity shrinks with the mapping, so a later Room grows again instead of writing past it.
    const size_t tKeep = proteomics_sdk::HugePageRound(m_tSize);
    if (m_tMapped && tKeep && tKeep < m_tMapped) {
        munmap(m_pData + tKeep, m_tMapped - tKeep);
        m_tMapped = m_tCapacity = tKeep;
    }
}

void CSQBuffer::Swap(CSQBuffer &other) noexcept
{
    std::swap(m_pData, other.m_pData);
    std::swap(m_tSize, other.m_tSize);
    std::swap(m_tCapacity, other.m_tCapacity);
    std::swap(m_tMapped, other.m_tMapped);
}

void CSQBuffer::_Free()
{
    if (m_tMapped)
        munmap(m_pData, m_tMapped);
    else
        delete[] m_pData;
    m_pData = nullptr;
    m_tSize = m_tCapacity = m_tMapped = 0;
}

} // namespace ProteinIndex
