/*
 * Converts the meta file's head and items between structs and packed bytes. It goes field by field
 * because the head struct may carry padding that its 558-byte file form does not have, and the u32
 * helpers keep the bytes the same on every host. Pointers passed in must cover a whole head or a
 * whole 20-byte item.
 */
#include <peptideindex/format/MetaHead.h>

#include <cstring>

#include <peptideindex/format/IndexRecordIO.h>

namespace PeptideIndex {

namespace {

// Nine u32 fill bytes 0 to 35, the names start at 36 and 36 + 259 = 295, and four single bytes
// from 554 complete the 558.
const size_t NAME_AT = 36;
const size_t FLAGS_AT = NAME_AT + 2 * META_NAME_SIZE; // 554

} // namespace

void EncodeMetaHead(const _META_HEAD &stHead, unsigned char *p)
{
    // The array order is the file order; DecodeMetaHead repeats it as explicit offsets, so a
    // change here needs one there.
    const uint32_t atNum[9] = {stHead.tOffset,         stHead.tMultiplier,    stHead.tPepSQNum,
                               stHead.tUniquePepSQNum, stHead.tUniqueMassNum, stHead.tMinMass,
                               stHead.tMaxMass,        stHead.tMinLength,     stHead.tMaxLength};
    for (size_t i = 0; i < 9; ++i)
        PutU32LE(p + 4 * i, atNum[i]);
    std::memcpy(p + NAME_AT, stHead.cDBName, META_NAME_SIZE);
    std::memcpy(p + NAME_AT + META_NAME_SIZE, stHead.cEnzyme, META_NAME_SIZE);
    p[FLAGS_AT] = stHead.tIdxNum;
    p[FLAGS_AT + 1] = stHead.tMissCleaveSites;
    p[FLAGS_AT + 2] = stHead.bMono ? 1 : 0;
    p[FLAGS_AT + 3] = stHead.bPep2Pro ? 1 : 0;
}

bool DecodeMetaHead(const unsigned char *p, _META_HEAD &stHead)
{
    // Each name must end within its own 259 bytes, or reading it as a C string would run on into
    // the next field.
    if (!std::memchr(p + NAME_AT, '\0', META_NAME_SIZE) || !std::memchr(p + NAME_AT + META_NAME_SIZE, '\0', META_NAME_SIZE))
        return false;
    _META_HEAD st;
    st.tOffset = GetU32LE(p);
    st.tMultiplier = GetU32LE(p + 4);
    st.tPepSQNum = GetU32LE(p + 8);
    st.tUniquePepSQNum = GetU32LE(p + 12);
    st.tUniqueMassNum = GetU32LE(p + 16);
    st.tMinMass = GetU32LE(p + 20);
    st.tMaxMass = GetU32LE(p + 24);
    st.tMinLength = GetU32LE(p + 28);
    st.tMaxLength = GetU32LE(p + 32);
    std::memcpy(st.cDBName, p + NAME_AT, META_NAME_SIZE);
    std::memcpy(st.cEnzyme, p + NAME_AT + META_NAME_SIZE, META_NAME_SIZE);
    st.tIdxNum = p[FLAGS_AT];
    st.tMissCleaveSites = p[FLAGS_AT + 1];
    // The encoder writes 0 or 1, but any nonzero byte reads as true.
    st.bMono = p[FLAGS_AT + 2] != 0;
    st.bPep2Pro = p[FLAGS_AT + 3] != 0;
    stHead = st;
    return true;
}

void EncodeMetaItem(const _META_ITEM &stItem, unsigned char *p)
{
    PutU32LE(p, stItem.tPepSQNum);
    PutU32LE(p + 4, stItem.tUniquePepSQNum);
    PutU32LE(p + 8, stItem.tUniqueMassNum);
    PutU32LE(p + 12, stItem.tMinMass);
    PutU32LE(p + 16, stItem.tMaxMass);
}

void DecodeMetaItem(const unsigned char *p, _META_ITEM &stItem)
{
    stItem.tPepSQNum = GetU32LE(p);
    stItem.tUniquePepSQNum = GetU32LE(p + 4);
    stItem.tUniqueMassNum = GetU32LE(p + 8);
    stItem.tMinMass = GetU32LE(p + 12);
    stItem.tMaxMass = GetU32LE(p + 16);
}

bool CopyMetaName(char (&cField)[META_NAME_SIZE], const std::string &strName)
{
    if (strName.size() >= META_NAME_SIZE)
        return false;
    // Clearing first leaves no tail of a longer earlier name, which would otherwise reach the
    // file, as EncodeMetaHead writes all 259 bytes. A name of 258 characters still leaves one zero
    // as its terminator.
    std::memset(cField, 0, META_NAME_SIZE);
    std::memcpy(cField, strName.data(), strName.size());
    return true;
}

} // namespace PeptideIndex
