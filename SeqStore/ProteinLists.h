#ifndef SEQSTORE_PROTEINLISTS_H
#define SEQSTORE_PROTEINLISTS_H

#include <cstddef>
#include <memory_resource>
#include <string>
#include <vector>

namespace ProteinIndex {

// Where each protein starts in the residue space and its accession, for a
// store that reads a whole database. Room for a typical file's lists is taken
// at once from one mapping on a 2-MB bound with the huge-page hint: on some
// virtual machines the first store to a fresh 4-KB page costs 10 us and
// more, and these lists fill a few hundred such pages for a 20,000-protein
// database. Growth past that room goes to the heap.
class CProteinLists {
public:
    // tTextSize: the database file's size; tChunk: the bytes of the reading
    // buffer the load takes from the same mapping (ChunkBuffer).
    CProteinLists(size_t tTextSize, size_t tChunk);
    ~CProteinLists();
    CProteinLists(const CProteinLists &) = delete;
    CProteinLists &operator=(const CProteinLists &) = delete;

    // tChunk bytes, valid as long as the lists.
    char *ChunkBuffer() { return m_pChunk; }

private:
    // Hands out the mapping's bytes in order and never takes them back; what
    // does not fit, and everything when nothing could be mapped, is the heap's.
    class CArena : public std::pmr::memory_resource {
    public:
        explicit CArena(size_t tBytes);
        ~CArena() override;
        CArena(const CArena &) = delete;
        CArena &operator=(const CArena &) = delete;

    private:
        void *do_allocate(size_t tBytes, size_t tAlign) override;
        void do_deallocate(void *p, size_t tBytes, size_t tAlign) override;
        bool do_is_equal(const std::pmr::memory_resource &other) const noexcept override { return this == &other; }

        char *m_pMapped = nullptr;
        size_t m_tMapped = 0;
        size_t m_tUsed = 0;
    };

    CArena m_arena; // declared first: outlives the lists that use it
    size_t m_tChunk;
    char *m_pChunk;

public:
    std::pmr::vector<size_t> vtProPos; // gap offset of each protein, plus the final gap
    std::pmr::string strAC;            // every accession, one after another
    std::pmr::vector<size_t> vtACPos;  // start of each accession in strAC, plus the end
};

} // namespace ProteinIndex

#endif
