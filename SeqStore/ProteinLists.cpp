#include <peptideindex/SeqStore/ProteinLists.h>

#include <peptideindex/common/HugePages.h>

namespace ProteinIndex {

namespace {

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
    m_pMapped = static_cast<char *>(proteomics_sdk::MapHugePages(tBytes));
    if (m_pMapped)
        m_tMapped = proteomics_sdk::HugePageRound(tBytes);
#else
    (void)tBytes;
    (void)kMinMapped;
#endif
}

CProteinLists::CArena::~CArena()
{
    if (m_pMapped)
        proteomics_sdk::UnmapHugePages(m_pMapped, m_tMapped);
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
