#ifndef PEPTIDEINDEX_INDEXRECORDIO_H
#define PEPTIDEINDEX_INDEXRECORDIO_H

// Byte layouts of the peptide index files, little-endian and packed, written
// and read field by field so struct padding and host byte order never leak
// into a file.
//   ".pep.ex.dat"  19 bytes: tMass, tPos, tProID, tInvertedFilesPos (u32), cLen, cMiss, cDatNum (u8)
//   ".pep.dat"     10 bytes: tMass, tPos (u32), cLen, cMiss (u8)
//   ".pep2pro.dat" per peptide: u32 count, then count u32 protein numbers

#include <cstddef>
#include <cstdint>
#include <vector>

#include <peptideindex/format/PeptideIndex.h>

namespace PeptideIndex {

constexpr size_t PEP_EX_RECORD_SIZE = 19;
constexpr size_t PEP_RECORD_SIZE = 10;

inline void PutU32LE(unsigned char *p, uint32_t t)
{
    p[0] = static_cast<unsigned char>(t);
    p[1] = static_cast<unsigned char>(t >> 8);
    p[2] = static_cast<unsigned char>(t >> 16);
    p[3] = static_cast<unsigned char>(t >> 24);
}

inline uint32_t GetU32LE(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Buffer forms: p points at one whole record.
void EncodePepInfoEx(const _PEP_INFO_EX &stPep, unsigned char *p);
void EncodePepInfoEx(const _PEP_INFO_EX_TAG &stPep, unsigned char *p); // lfTag is not stored
void DecodePepInfoEx(const unsigned char *p, _PEP_INFO_EX &stPep);
void EncodePepInfo(const _PEP_INFO &stPep, unsigned char *p);
void DecodePepInfo(const unsigned char *p, _PEP_INFO &stPep);

// Appending forms for batched writes.
void AppendPepInfoEx(std::vector<unsigned char> &vcBuf, const _PEP_INFO_EX &stPep);
void AppendPepInfoEx(std::vector<unsigned char> &vcBuf, const _PEP_INFO_EX_TAG &stPep);
void AppendPepInfo(std::vector<unsigned char> &vcBuf, const _PEP_INFO &stPep);
// Appends a list; the count written is vtProID.size(), so bytes and count always agree.
void AppendPep2Pro(std::vector<unsigned char> &vcBuf, const _PEP2PRO &stPep2Pro);

// Byte size of a protein list of tProNum entries: the step between
// consecutive tInvertedFilesPos values.
inline uint64_t Pep2ProSize(uint32_t tProNum) { return 4 + 4 * uint64_t(tProNum); }

} // namespace PeptideIndex

#endif
