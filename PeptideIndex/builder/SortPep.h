#ifndef PEPTIDEINDEX_SORTPEP_H
#define PEPTIDEINDEX_SORTPEP_H

#include <peptideindex/format/PeptideIndex.h>
#include <peptideindex/SeqStore/RandomReader.h>

#include <cstring>

namespace PeptideIndex {

// Protein readers of the latest Load of each builder class; the comparators
// read peptide letters through them, so one build per class runs at a time in
// a process. A build's threads only read them (set before they start).
extern ProteinIndex::CRandomReader *proLoaderInPep2Pro;
extern ProteinIndex::CRandomReader *proLoader;

// Byte-wise comparison of two peptides in the store; a proper prefix is smaller.
// Records come from digesting this very store, so their ranges lie inside it;
// the store ends every protein with an 8-byte gap, so reading 8 bytes from a
// residue never leaves the buffer. Most peptides differ in their first 8
// residues, which are compared as one big-endian word.
inline int ComparePepSQ(const ProteinIndex::CRandomReader *pReader, uint32_t tPosX, uint8_t cLenX, uint32_t tPosY,
                        uint8_t cLenY)
{
    const char *pSQ = pReader->GetSQBuffer();
    const unsigned tMin = cLenX < cLenY ? cLenX : cLenY;
    uint64_t x, y;
    std::memcpy(&x, pSQ + tPosX, 8);
    std::memcpy(&y, pSQ + tPosY, 8);
    x = __builtin_bswap64(x);
    y = __builtin_bswap64(y);
    if (tMin < 8) {
        const uint64_t tMask = tMin ? ~uint64_t(0) << (64 - 8 * tMin) : 0;
        x &= tMask;
        y &= tMask;
    }
    if (x != y)
        return x < y ? -1 : 1;
    // The rest a word at a time too (inline: a library call for a few words cost more);
    // the gap after each protein keeps the last word inside the buffer.
    for (unsigned i = 8; i < tMin; i += 8) {
        std::memcpy(&x, pSQ + tPosX + i, 8);
        std::memcpy(&y, pSQ + tPosY + i, 8);
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
        if (tMin - i < 8) {
            const uint64_t tMask = ~uint64_t(0) << (64 - 8 * (tMin - i));
            x &= tMask;
            y &= tMask;
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return int(cLenX) - int(cLenY);
}

// The first eight letters of a peptide as one big-endian word, the bytes past its
// length zero: x's word below y's means ComparePepSQ puts x first (a letter is never
// 0, so a proper prefix stays smaller); equal words leave the order to ComparePepSQ.
inline uint64_t PepSQPrefix(const ProteinIndex::CRandomReader *pReader, uint32_t tPos, uint8_t cLen)
{
    uint64_t x;
    std::memcpy(&x, pReader->GetSQBuffer() + tPos, 8);
    x = __builtin_bswap64(x);
    return cLen < 8 ? (cLen ? x & (~uint64_t(0) << (64 - 8 * cLen)) : 0) : x;
}

// Index order: mass, then sequence, then protein number, then position, then
// missed cleavages. No two records tie, so the occurrence that represents a
// peptide (the first) is the same whatever the sort's input order, range split
// or memory budget. (One peptide at one place can come twice with other
// missed-cleavage counts: an N-terminal enzyme cutting after an initiator
// methionine gives it from the protein and from the protein without it; the
// fewer missed cleavages represent it.)
struct SortPep {
    // After the mass: an order-keeping key of the letters, so the sort may order by it first.
    static uint64_t SequenceKey(const _PEP_INFO_EX &x) { return PepSQPrefix(proLoaderInPep2Pro, x.tPos, x.cLen); }
    static uint64_t SequenceKey(const _PEP_INFO &x) { return PepSQPrefix(proLoader, x.tPos, x.cLen); }
    // Asks for a record's letters ahead of the comparisons that read them.
    static void ReadAhead(const _PEP_INFO_EX &x) { __builtin_prefetch(proLoaderInPep2Pro->GetSQBuffer() + x.tPos); }
    static void ReadAhead(const _PEP_INFO &x) { __builtin_prefetch(proLoader->GetSQBuffer() + x.tPos); }
    // Whether the run sort will read record t's letters (p: n records in mass order): when it shares its mass.
    template <class Rec>
    static bool LettersWanted(const Rec *p, size_t t, size_t n)
    {
        return (t > 0 && p[t - 1].tMass == p[t].tMass) || (t + 1 < n && p[t + 1].tMass == p[t].tMass);
    }

    bool operator()(const _PEP_INFO_EX &x, const _PEP_INFO_EX &y) const
    {
        if (x.tMass != y.tMass)
            return x.tMass < y.tMass;
        int n = ComparePepSQ(proLoaderInPep2Pro, x.tPos, x.cLen, y.tPos, y.cLen);
        if (n)
            return n < 0;
        if (x.tProID != y.tProID)
            return x.tProID < y.tProID;
        return x.tPos != y.tPos ? x.tPos < y.tPos : x.cMiss < y.cMiss;
    }
    // Single-file builder order: mass, then sequence, then position, then missed cleavages.
    bool operator()(const _PEP_INFO &x, const _PEP_INFO &y) const
    {
        if (x.tMass != y.tMass)
            return x.tMass < y.tMass;
        int n = ComparePepSQ(proLoader, x.tPos, x.cLen, y.tPos, y.cLen);
        if (n)
            return n < 0;
        return x.tPos != y.tPos ? x.tPos < y.tPos : x.cMiss < y.cMiss;
    }
};

// The index order of records that carry their first six letters (LetterKey, set by
// KeyLetters at generation, while the letters are in the cache) in tInvertedFilesPos,
// which is free until the duplicate removal: most isobaric peptides differ in them,
// so most comparisons read no letters from the store. In each run of one mass it
// sorted, the sort then marks a record whose letters equal the previous record's
// with tInvertedFilesPos = REPEAT (else 0); the removal reads the marks instead of
// the letters and clears them.
struct SortPepMarked : SortPep {
    static constexpr uint32_t REPEAT = 1;
    // Letters a key holds; a shorter peptide's key ends in zeros.
    static constexpr uint8_t KEY_LETTERS = 6;

    // The first six letters, five bits each, the first highest, zero past the length:
    // the key order is the letters' order on those letters. The store holds the capitals
    // A to Z alone (1 to 26 in their low five bits), its gaps zeros.
    // tPrefix: the first eight letters as PepSQPrefix gives them.
    static uint32_t LetterKey(uint64_t tPrefix)
    {
        uint64_t x = tPrefix & 0x1F1F1F1F1F1F1F1Full;
        // Eight five-bit codes packed into 40 bits: pairs, quads, then the whole word.
        x = ((x >> 3) & 0x03E003E003E003E0ull) | (x & 0x001F001F001F001Full);
        x = ((x >> 6) & 0x000FFC00000FFC00ull) | (x & 0x000003FF000003FFull);
        x = ((x >> 12) & 0xFFFFF00000ull) | (x & 0xFFFFFull);
        return static_cast<uint32_t>(x >> (5 * (8 - KEY_LETTERS)));
    }
    // Gives a record its key from the store (the gap after a protein keeps the read inside).
    static void KeyLetters(_PEP_INFO_EX &r)
    {
        r.tInvertedFilesPos = LetterKey(PepSQPrefix(proLoaderInPep2Pro, r.tPos, r.cLen));
    }

    // Equal keys and a peptide within the key's letters: the longer is the other's extension.
    static int CompareKeyed(const _PEP_INFO_EX &x, const _PEP_INFO_EX &y)
    {
        if (x.tInvertedFilesPos != y.tInvertedFilesPos)
            return x.tInvertedFilesPos < y.tInvertedFilesPos ? -1 : 1;
        if (x.cLen <= KEY_LETTERS || y.cLen <= KEY_LETTERS)
            return int(x.cLen) - int(y.cLen);
        return ComparePepSQ(proLoaderInPep2Pro, x.tPos, x.cLen, y.tPos, y.cLen);
    }
    // The sort takes SequenceKey from the record: no letters read for it.
    static constexpr bool KEYS_IN_RECORD = true;
    // A long run is first ordered on this: the key, then the length while it is within the key.
    static uint64_t SequenceKey(const _PEP_INFO_EX &x)
    {
        return (uint64_t(x.tInvertedFilesPos) << 8) | (x.cLen <= KEY_LETTERS ? x.cLen : KEY_LETTERS + 1);
    }

    // Two isobaric records (most runs) need their letters only when the keys leave them
    // undecided; in a longer run any two may meet.
    static bool LettersWanted(const _PEP_INFO_EX *p, size_t t, size_t n)
    {
        auto fnShares = [&](size_t k) { return p[k].tMass == p[t].tMass; };
        const bool bPrev = t > 0 && fnShares(t - 1), bNext = t + 1 < n && fnShares(t + 1);
        if (bPrev == bNext)
            return bPrev;
        if ((bPrev && t > 1 && fnShares(t - 2)) || (bNext && t + 2 < n && fnShares(t + 2)))
            return true;
        const _PEP_INFO_EX &o = bPrev ? p[t - 1] : p[t + 1];
        return o.tInvertedFilesPos == p[t].tInvertedFilesPos && o.cLen > KEY_LETTERS && p[t].cLen > KEY_LETTERS;
    }

    bool operator()(const _PEP_INFO_EX &x, const _PEP_INFO_EX &y) const
    {
        if (x.tMass != y.tMass)
            return x.tMass < y.tMass;
        if (int n = CompareKeyed(x, y))
            return n < 0;
        if (x.tProID != y.tProID)
            return x.tProID < y.tProID;
        return x.tPos != y.tPos ? x.tPos < y.tPos : x.cMiss < y.cMiss;
    }
    // Backwards, so that each record's key is still there when the next one is marked.
    static void MarkRun(_PEP_INFO_EX *p, size_t n)
    {
        if (n == 0)
            return;
        for (size_t i = n - 1; i > 0; --i)
            p[i].tInvertedFilesPos = CompareKeyed(p[i - 1], p[i]) == 0 ? REPEAT : 0;
        p[0].tInvertedFilesPos = 0;
    }
};

// Tag-flow order: mass, then sequence tag, then protein number, then position,
// then missed cleavages; no letters read. For the index records and the
// builder's working records alike.
struct SortPepTag {
    static constexpr bool TAG_FIRST = true; // after the mass: the sort may bucket by tag first
    template <class Rec>
    bool operator()(const Rec &x, const Rec &y) const
    {
        if (x.tMass != y.tMass)
            return x.tMass < y.tMass;
        if (x.lfTag != y.lfTag)
            return x.lfTag < y.lfTag;
        if (x.tProID != y.tProID)
            return x.tProID < y.tProID;
        return x.tPos != y.tPos ? x.tPos < y.tPos : x.cMiss < y.cMiss;
    }
};

} // namespace PeptideIndex

#endif
