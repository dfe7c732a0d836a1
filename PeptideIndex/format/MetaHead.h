#ifndef PEPTIDEINDEX_METAHEAD_H
#define PEPTIDEINDEX_METAHEAD_H

// Meta file records and their packed little-endian layout:
// head 558 bytes (nine u32, two 259-byte names, four bytes), then 20-byte items.

#include <cstddef>
#include <cstdint>
#include <string>

#include <peptideindex/common/MassUnit.h>

namespace PeptideIndex {

constexpr size_t META_NAME_SIZE = 259; // names of at most 258 characters plus NUL
constexpr uint32_t META_HEAD_FILE_SIZE = 558;
constexpr size_t META_ITEM_FILE_SIZE = 20;
using proteomics_sdk::MASS_MULTIPLIER;

struct _META_HEAD {
    uint32_t tOffset = 0;
    uint32_t tMultiplier = 0;
    uint32_t tPepSQNum = 0;
    uint32_t tUniquePepSQNum = 0;
    uint32_t tUniqueMassNum = 0;
    uint32_t tMinMass = 0;
    uint32_t tMaxMass = 0;
    uint32_t tMinLength = 0;
    uint32_t tMaxLength = 0;
    char cDBName[META_NAME_SIZE] = {};
    char cEnzyme[META_NAME_SIZE] = {};
    uint8_t tIdxNum = 0;
    uint8_t tMissCleaveSites = 0;
    bool bMono = false;
    bool bPep2Pro = false;
};

struct _META_ITEM {
    uint32_t tPepSQNum = 0;
    uint32_t tUniquePepSQNum = 0;
    uint32_t tUniqueMassNum = 0;
    uint32_t tMinMass = 0;
    uint32_t tMaxMass = 0;
};

static_assert(sizeof(_META_ITEM) == META_ITEM_FILE_SIZE, "_META_ITEM must stay 20 bytes");
static_assert(sizeof(_META_HEAD) >= META_HEAD_FILE_SIZE, "_META_HEAD must hold the file head");

void EncodeMetaHead(const _META_HEAD &stHead, unsigned char *p);
// False when a name field lacks its terminator; stHead is then unchanged.
bool DecodeMetaHead(const unsigned char *p, _META_HEAD &stHead);
void EncodeMetaItem(const _META_ITEM &stItem, unsigned char *p);
void DecodeMetaItem(const unsigned char *p, _META_ITEM &stItem);

// Copies a name into a head field; false (field unchanged) if it does not fit.
bool CopyMetaName(char (&cField)[META_NAME_SIZE], const std::string &strName);

} // namespace PeptideIndex

#endif
