#include "IndexRecordIO.h"

#include <algorithm>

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

template <size_t N>
bool WriteBytes(FILE *fp, const unsigned char (&ac)[N])
{
    return fp && std::fwrite(ac, 1, N, fp) == N;
}

template <size_t N>
bool ReadBytes(FILE *fp, unsigned char (&ac)[N])
{
    return fp && std::fread(ac, 1, N, fp) == N;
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

bool WritePepInfoEx(FILE *fp, const _PEP_INFO_EX &stPep)
{
    unsigned char ac[PEP_EX_RECORD_SIZE];
    EncodePepInfoEx(stPep, ac);
    return WriteBytes(fp, ac);
}

bool WritePepInfoEx(FILE *fp, const _PEP_INFO_EX_TAG &stPep)
{
    unsigned char ac[PEP_EX_RECORD_SIZE];
    EncodePepInfoEx(stPep, ac);
    return WriteBytes(fp, ac);
}

bool ReadPepInfoEx(FILE *fp, _PEP_INFO_EX &stPep)
{
    unsigned char ac[PEP_EX_RECORD_SIZE];
    if (!ReadBytes(fp, ac))
        return false;
    DecodePepInfoEx(ac, stPep);
    return true;
}

bool WritePepInfo(FILE *fp, const _PEP_INFO &stPep)
{
    unsigned char ac[PEP_RECORD_SIZE];
    EncodePepInfo(stPep, ac);
    return WriteBytes(fp, ac);
}

bool ReadPepInfo(FILE *fp, _PEP_INFO &stPep)
{
    unsigned char ac[PEP_RECORD_SIZE];
    if (!ReadBytes(fp, ac))
        return false;
    DecodePepInfo(ac, stPep);
    return true;
}

bool WritePep2Pro(FILE *fp, const _PEP2PRO &stPep2Pro)
{
    // A count that disagrees with the list would shift every later offset.
    if (!fp || stPep2Pro.tProNum != stPep2Pro.vtProID.size())
        return false;
    std::vector<unsigned char> vcBuf;
    AppendPep2Pro(vcBuf, stPep2Pro);
    return std::fwrite(vcBuf.data(), 1, vcBuf.size(), fp) == vcBuf.size();
}

bool ReadPep2Pro(FILE *fp, _PEP2PRO &stPep2Pro)
{
    unsigned char acCount[4];
    if (!ReadBytes(fp, acCount))
        return false;
    const uint32_t tProNum = GetU32LE(acCount);
    std::vector<uint32_t> vtProID;
    unsigned char acChunk[4096];
    while (vtProID.size() < tProNum) {
        size_t tWant = std::min<size_t>(tProNum - vtProID.size(), sizeof acChunk / 4);
        if (std::fread(acChunk, 4, tWant, fp) != tWant)
            return false;
        for (size_t i = 0; i < tWant; ++i)
            vtProID.push_back(GetU32LE(acChunk + 4 * i));
    }
    stPep2Pro.tProNum = tProNum;
    stPep2Pro.vtProID = std::move(vtProID);
    return true;
}

} // namespace PeptideIndex
