#ifndef SEQSTORE_RESIDUECHECKSUM_H
#define SEQSTORE_RESIDUECHECKSUM_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ProteinIndex {

// The residue space's digest (indexes record it, so it never changes): eight
// bytes a step, each folded in by a multiply, seeded with the space's size.
// Folding is one chain of dependent multiplies; a store that knows the size
// before it reads can fold as the residues arrive, beside the parse, instead
// of walking the whole space again after it.
class CResidueChecksum {
public:
    explicit CResidueChecksum(size_t tSize) : m_h(K ^ tSize) {}

    // Folds the whole words of [p, p + n); returns the bytes folded.
    size_t Fold(const char *p, size_t n)
    {
        const size_t tWords = n / 8;
        uint64_t h = m_h;
        for (size_t i = 0; i < tWords; ++i) {
            uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            h = (h ^ w) * K;
            h ^= h >> 29;
        }
        m_h = h;
        return 8 * tWords;
    }
    // The digest, given the bytes after the last whole word (fewer than eight).
    uint64_t Finish(const char *p, size_t n) const
    {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        uint64_t h = (m_h ^ w) * K;
        return h ^ (h >> 32);
    }

private:
    static constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    uint64_t m_h;
};

} // namespace ProteinIndex

#endif
