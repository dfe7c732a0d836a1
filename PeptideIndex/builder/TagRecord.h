#ifndef PEPTIDEINDEX_TAGRECORD_H
#define PEPTIDEINDEX_TAGRECORD_H

// The tag flow's working record while a range is placed, sorted and collapsed:
// the digestion's 32-byte record without its list offset and range number, in
// 24 bytes, so those memory-bound steps move a quarter less. The range keeps
// what was left out: one range number, and the list offsets beside the records.
//
//   _PEP_INFO_EX_TAG  [ mass | pos | protein | list offset | tag | len miss dat | pad ]  32 bytes
//   CTagRecord        [ mass | pos | protein | len miss | pad | tag ]                    24 bytes
//   list offsets      [ u32 per record, set for representatives by the collapse ]

#include <peptideindex/builder/NoInitAllocator.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/format/PeptideIndex.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace PeptideIndex {

// No member initialisers: a buffer of them is zeroed as one block.
struct CTagRecord {
    uint32_t tMass;
    uint32_t tPos;
    uint32_t tProID;
    uint8_t cLen;
    uint8_t cMiss;
    double lfTag;

    CTagRecord() = default;
    explicit CTagRecord(const _PEP_INFO_EX_TAG &r) { Assign(r); }
    // Field by field into this record's own place: a record built aside and
    // then copied whole would be read back over its just-written small fields,
    // which the processor cannot forward (a stall per record).
    void Assign(const _PEP_INFO_EX_TAG &r)
    {
        tMass = r.tMass;
        tPos = r.tPos;
        tProID = r.tProID;
        cLen = r.cLen;
        cMiss = r.cMiss;
        lfTag = r.lfTag;
    }
};
static_assert(sizeof(CTagRecord) == 24, "CTagRecord is meant to save a quarter of the index record");
static_assert(std::is_trivially_copyable<CTagRecord>::value, "records are moved as bytes");

// The record digestion makes for a working record type (the same but for CTagRecord).
template <class Rec> struct DigestedRecord {
    using type = Rec;
};
template <> struct DigestedRecord<CTagRecord> {
    using type = _PEP_INFO_EX_TAG;
};

// What a range file record needs beyond a working record: the list offsets
// (per record, by index) and the range's number; unused for records that carry them.
struct CRangeFields {
    const RecordVector<uint32_t> *pvtListPos = nullptr;
    uint8_t cDatNum = 0;
};

inline void EncodeMarked(const _PEP_INFO_EX &r, size_t, const CRangeFields &, unsigned char *p)
{
    EncodePepInfoEx(r, p);
}

inline void EncodeMarked(const CTagRecord &r, size_t i, const CRangeFields &fields, unsigned char *p)
{
    _PEP_INFO_EX e;
    e.tMass = r.tMass;
    e.tPos = r.tPos;
    e.tProID = r.tProID;
    e.tInvertedFilesPos = (*fields.pvtListPos)[i];
    e.cLen = r.cLen;
    e.cMiss = r.cMiss;
    e.cDatNum = fields.cDatNum;
    EncodePepInfoEx(e, p);
}

} // namespace PeptideIndex

#endif
