#include <peptideindex/SeqStore/ProteinLists.h>

#include <cstdint>
#include <sys/mman.h>

namespace ProteinIndex {

namespace {

const size_t kHugePage = size_t(2) << 20;
// Below this the lists fill few pages: the heap serves them.
const size_t kMinMapped = size_t(512) << 10;

// Room for the lists of a typical file: an entry of 256 bytes or more, an
// accession of 16 bytes or less a protein. Room not used is never touched.
size_t ProteinRoom(size_t tTextSize) { return tTextSize / 256 + 16; }
size_t AccessionRoom(size_t tTextSize) { return tTextSize / 16 + 256; }

} // namespace

CProteinLists::CArena::CArena(size_t tBytes)
{
#if !defined(__SANITIZE_ADDRESS__) // which watches only its own heap
    if (tBytes < kMinMapped)
        return;
    // Mapped one huge page over, to start on a bound; the ends are given back.
    const size_t tSize = (tBytes + kHugePage - 1) / kHugePage * kHugePage;
    void *p = mmap(nullptr, tSize + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    char *const pStart = static_cast<char *>(p);
    char *const pAligned =
        reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(pStart) + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
    if (pAligned > pStart)
        munmap(pStart, pAligned - pStart);
    if (pAligned < pStart + kHugePage)
        munmap(pAligned + tSize, pStart + kHugePage - pAligned);
#ifdef MADV_HUGEPAGE
    madvise(pAligned, tSize, MADV_HUGEPAGE); // advice only; 4-KB pages work too
#endif
    m_pMapped = pAligned;
    m_tMapped = tSize;
#else
    (void)tBytes;
    (void)kMinMapped;
#endif
}

CProteinLists::CArena::~CArena()
{
    if (m_pMapped)
        munmap(m_pMapped, m_tMapped);
}

void *CProteinLists::CArena::do_allocate(size_t tBytes, size_t tAlign)
{
    const size_t tStart = (m_tUsed + tAlign - 1) / tAlign * tAlign;
    if (m_pMapped && tStart <= m_tMapped && tBytes <= m_tMapped - tStart) {
        m_tUsed = tStart + tBytes;
        return m_pMapped + tStart;
    }
    return std::pmr::new_delete_resource()->allocate(tBytes, tAlign);
}

void CProteinLists::CArena::do_deallocate(void *p, size_t tBytes, size_t tAlign)
{
    char *const pc = static_cast<char *>(p);
    if (m_pMapped && pc >= m_pMapped && pc < m_pMapped + m_tMapped)
        return; // the mapping goes as a whole
    std::pmr::new_delete_resource()->deallocate(p, tBytes, tAlign);
}

CProteinLists::CProteinLists(size_t tTextSize, size_t tChunk)
    : m_arena(2 * ProteinRoom(tTextSize) * sizeof(size_t) + AccessionRoom(tTextSize) + tChunk + 256),
      m_tChunk(tChunk ? tChunk : 1), m_pChunk(static_cast<char *>(m_arena.allocate(m_tChunk, 64))), vtProPos(&m_arena), strAC(&m_arena),
      vtACPos(&m_arena)
{
    vtProPos.reserve(ProteinRoom(tTextSize));
    vtACPos.reserve(ProteinRoom(tTextSize));
    strAC.reserve(AccessionRoom(tTextSize));
}

CProteinLists::~CProteinLists() { m_arena.deallocate(m_pChunk, m_tChunk, 64); }

} // namespace ProteinIndex
