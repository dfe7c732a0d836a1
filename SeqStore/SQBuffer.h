#ifndef SEQSTORE_SQBUFFER_H
#define SEQSTORE_SQBUFFER_H

#include <cstddef>
#include <string>

namespace ProteinIndex {

// Read-only residue buffer in anonymous memory that the kernel may back with
// huge pages: readers fetch peptides at random positions, and with 4-KB pages
// nearly every fetch of a large database also misses the TLB.
class CSQBuffer {
public:
    CSQBuffer() = default;
    CSQBuffer(const CSQBuffer &) = delete;
    CSQBuffer &operator=(const CSQBuffer &) = delete;
    ~CSQBuffer() { _Free(); }

    void Assign(const std::string &strData);
    const char *data() const { return m_pData; }
    size_t size() const { return m_tSize; }
    char operator[](size_t i) const { return m_pData[i]; }

private:
    void _Free();

    char *m_pData = nullptr;
    size_t m_tSize = 0;
    size_t m_tMapped = 0; // bytes mapped; 0 when the buffer came from the heap
};

} // namespace ProteinIndex

#endif
