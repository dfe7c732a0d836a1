/*
 * Packs peptide records and protein lists into the index files' little-endian layouts, and unpacks
 * the fixed-size records again. The encoders fill a slot the caller provides; the Append functions
 * grow a byte buffer and write the new tail, so that many records can go out in one write. An
 * encoder's offsets, its decoder's and the record size in the header must change together.
 */
#include <peptideindex/format/IndexRecordIO.h>

namespace PeptideIndex {

namespace {

// Serves both record types, which need only share these field names: four u32 fill bytes 0 to 15
// and three single bytes 16 to 18, 19 in all.
template <class Rec>
void EncodeEx(const Rec &stPep, unsigned char *p)
{
    PutU32LE(p, stPep.tMass);
    PutU32LE(p + 4, stPep.tPos);
    PutU32LE(p + 8, stPep.tProID);
    PutU32LE(p + 12, stPep.tInvertedFilesPos);
    p[16] = stPep.cLen;
    p[17] = stPep.cMiss;
    p[18] = stPep.cDatNum;
}

} // namespace

void EncodePepInfoEx(const _PEP_INFO_EX &stPep, unsigned char *p) { EncodeEx(stPep, p); }
void EncodePepInfoEx(const _PEP_INFO_EX_TAG &stPep, unsigned char *p) { EncodeEx(stPep, p); }

void DecodePepInfoEx(const unsigned char *p, _PEP_INFO_EX &stPep)
{
    stPep.tMass = GetU32LE(p);
    stPep.tPos = GetU32LE(p + 4);
    stPep.tProID = GetU32LE(p + 8);
    stPep.tInvertedFilesPos = GetU32LE(p + 12);
    stPep.cLen = p[16];
    stPep.cMiss = p[17];
    stPep.cDatNum = p[18];
}

void EncodePepInfo(const _PEP_INFO &stPep, unsigned char *p)
{
    PutU32LE(p, stPep.tMass);
    PutU32LE(p + 4, stPep.tPos);
    p[8] = stPep.cLen;
    p[9] = stPep.cMiss;
}

void DecodePepInfo(const unsigned char *p, _PEP_INFO &stPep)
{
    stPep.tMass = GetU32LE(p);
    stPep.tPos = GetU32LE(p + 4);
    stPep.cLen = p[8];
    stPep.cMiss = p[9];
}

void AppendPepInfoEx(std::vector<unsigned char> &vcBuf, const _PEP_INFO_EX &stPep)
{
    vcBuf.resize(vcBuf.size() + PEP_EX_RECORD_SIZE);
    // The address is taken after the resize, which may move the buffer: 38 bytes grow to 57, and
    // the record starts at 57 - 19 = 38.
    EncodePepInfoEx(stPep, vcBuf.data() + vcBuf.size() - PEP_EX_RECORD_SIZE);
}

void AppendPepInfoEx(std::vector<unsigned char> &vcBuf, const _PEP_INFO_EX_TAG &stPep)
{
    vcBuf.resize(vcBuf.size() + PEP_EX_RECORD_SIZE);
    EncodePepInfoEx(stPep, vcBuf.data() + vcBuf.size() - PEP_EX_RECORD_SIZE);
}

void AppendPepInfo(std::vector<unsigned char> &vcBuf, const _PEP_INFO &stPep)
{
    vcBuf.resize(vcBuf.size() + PEP_RECORD_SIZE);
    EncodePepInfo(stPep, vcBuf.data() + vcBuf.size() - PEP_RECORD_SIZE);
}

// Three proteins add 4 + 3 * 4 = 16 bytes, the step Pep2ProSize gives; an empty list still adds
// its 4-byte count of zero.
void AppendPep2Pro(std::vector<unsigned char> &vcBuf, const _PEP2PRO &stPep2Pro)
{
    unsigned char acNum[4];
    PutU32LE(acNum, static_cast<uint32_t>(stPep2Pro.vtProID.size()));
    vcBuf.insert(vcBuf.end(), acNum, acNum + 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The numbers are already in file order: one copy, no zero-fill first.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(stPep2Pro.vtProID.data());
    // Copies raw memory, so the elements of vtProID must stay exactly 4 bytes wide.
    vcBuf.insert(vcBuf.end(), p, p + 4 * stPep2Pro.vtProID.size());
#else
    for (uint32_t tProID : stPep2Pro.vtProID) {
        unsigned char ac[4];
        PutU32LE(ac, tProID);
        vcBuf.insert(vcBuf.end(), ac, ac + 4);
    }
#endif
}

} // namespace PeptideIndex
