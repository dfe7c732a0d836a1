#ifndef SEQSTORE_SQBUFFER_H
#define SEQSTORE_SQBUFFER_H

#include <cstddef>

namespace ProteinIndex {

// Residue buffer in anonymous memory that the kernel may back with huge
// pages: readers fetch peptides at random positions, and with 4-KB pages
// nearly every fetch of a large database also misses the TLB.
// It is filled in place while loading: bytes reserved past size() are left
// unwritten, so they cost no memory until used.
class CSQBuffer {
public:
    CSQBuffer() = default;
    CSQBuffer(const CSQBuffer &) = delete;
    CSQBuffer &operator=(const CSQBuffer &) = delete;
    ~CSQBuffer() { _Free(); }

    const char *data() const { return m_pData; }
    size_t size() const { return m_tSize; }
    char operator[](size_t i) const { return m_pData[i]; }

    void Reserve(size_t tCapacity);
    // Where the next tBytes go; Commit makes the written ones part of size().
    char *Room(size_t tBytes)
    {
        if (tBytes > m_tCapacity - m_tSize)
            _Grow(tBytes);
        return m_pData + m_tSize;
    }
    void Commit(size_t tBytes) { m_tSize += tBytes; }
    // Gives back the reserved address space that loading did not use.
    void Trim();
    void Swap(CSQBuffer &other) noexcept;

private:
    void _Grow(size_t tBytes);
    void _Free();

    char *m_pData = nullptr;
    size_t m_tSize = 0;
    size_t m_tCapacity = 0;
    size_t m_tMapped = 0; // bytes mapped; 0 when the buffer came from the heap
};

} // namespace ProteinIndex

#endif
