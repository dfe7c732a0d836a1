#include "IndexRecordIO.h"

namespace PeptideIndex {

namespace {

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

void AppendPep2Pro(std::vector<unsigned char> &vcBuf, const _PEP2PRO &stPep2Pro)
{
    size_t tAt = vcBuf.size();
    vcBuf.resize(tAt + 4 + 4 * stPep2Pro.vtProID.size());
    PutU32LE(&vcBuf[tAt], static_cast<uint32_t>(stPep2Pro.vtProID.size()));
    for (uint32_t tProID : stPep2Pro.vtProID) {
        tAt += 4;
        PutU32LE(&vcBuf[tAt], tProID);
    }
}

} // namespace PeptideIndex
