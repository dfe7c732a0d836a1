#include "SQBuffer.h"

#include <cstring>
#include <new>
#include <sys/mman.h>

namespace ProteinIndex {

namespace {
const size_t kHugePage = size_t(2) << 20;
}

void CSQBuffer::Assign(const std::string &strData)
{
    _Free();
    const size_t tSize = strData.size();
    const size_t tMapped = (tSize + kHugePage - 1) / kHugePage * kHugePage;
    void *p = tMapped ? mmap(nullptr, tMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) : MAP_FAILED;
    if (p != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
        madvise(p, tMapped, MADV_HUGEPAGE); // advice only; 4-KB pages work too
#endif
        m_pData = static_cast<char *>(p);
        m_tMapped = tMapped;
    } else {
        m_pData = new char[tSize ? tSize : 1];
        m_tMapped = 0;
    }
    if (tSize)
        std::memcpy(m_pData, strData.data(), tSize);
    m_tSize = tSize;
}

void CSQBuffer::_Free()
{
    if (m_tMapped)
        munmap(m_pData, m_tMapped);
    else
        delete[] m_pData;
    m_pData = nullptr;
    m_tSize = m_tMapped = 0;
}

} // namespace ProteinIndex
