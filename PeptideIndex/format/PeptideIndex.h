#ifndef PEPTIDEINDEX_PEPTIDEINDEX_H
#define PEPTIDEINDEX_PEPTIDEINDEX_H

// Records of the peptide index, held in memory by the builders and returned
// by the readers. The on-disk forms (19-byte ".pep.ex.dat", 10-byte ".pep.dat",
// ".pep2pro.dat" lists) are written and read field by field in IndexRecordIO.h,
// never by copying these structs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PeptideIndex {

struct _PEP_INFO {
    uint32_t tMass = 0;
    uint32_t tPos = 0;
    uint8_t cLen = 0;
    uint8_t cMiss = 0; // bit 7: unique mark; bits 0-6: missed cleavages
};

struct _PEP_INFO_EX {
    uint32_t tMass = 0;
    uint32_t tPos = 0;
    uint32_t tProID = 0;
    uint32_t tInvertedFilesPos = 0;
    uint8_t cLen = 0;
    uint8_t cMiss = 0;
    uint8_t cDatNum = 0;
};

struct _PEP_INFO_EX_TAG {
    uint32_t tMass = 0;
    uint32_t tPos = 0;
    uint32_t tProID = 0;
    uint32_t tInvertedFilesPos = 0;
    double lfTag = 0.0;
    uint8_t cLen = 0;
    uint8_t cMiss = 0;
    uint8_t cDatNum = 0;
};

struct _PEP2PRO {
    uint32_t tProNum = 0;
    std::vector<uint32_t> vtProID;
};

struct _PEP_SQ {
    double dfMass = 0.0;
    std::string strSQ;
    uint8_t cMiss = 0;
};

struct _PEP_SQ_EX {
    std::string strSQ;
    double dfMass = 0.0;
    uint32_t tInvertedFilesPos = 0;
    uint8_t cMiss = 0;
    uint8_t cDatNum = 0;
};

// Builders size their memory budget from these in-memory sizes.
static_assert(sizeof(_PEP_INFO) == 12, "_PEP_INFO must stay 12 bytes");
static_assert(sizeof(_PEP_INFO_EX) == 20, "_PEP_INFO_EX must stay 20 bytes");
static_assert(sizeof(_PEP_INFO_EX_TAG) == 32, "_PEP_INFO_EX_TAG must stay 32 bytes");

// Most dat files (mass ranges) one index can have: a record's cDatNum and
// the meta head's tIdxNum are one byte each.
constexpr size_t MAX_DAT_NUM = 255;

// Marks the record that represents each distinct peptide during duplicate removal.
constexpr uint8_t PEP_UNIQUE_MARK = 0x80;

// The first 100 primes; their logarithms weigh the residues of a sequence tag.
inline constexpr uint32_t nPrime[100] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,
    73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173,
    179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281,
    283, 293, 307, 311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409,
    419, 421, 431, 433, 439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509, 521, 523, 541,
};
constexpr size_t PRIME_NUM = sizeof(nPrime) / sizeof(nPrime[0]);
static_assert(PRIME_NUM == 100 && nPrime[99] == 541, "prime table must hold the first 100 primes");

} // namespace PeptideIndex

#endif
