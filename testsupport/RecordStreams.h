#ifndef SUITETEST_RECORDSTREAMS_H
#define SUITETEST_RECORDSTREAMS_H

// Index records read and written one at a time on a stdio stream, in the
// byte layout of IndexRecordIO.h: how tests make and inspect small index
// files. They return false on a short read or write (or a list whose count
// disagrees with its numbers). Needs libCleaveBase.

#include <peptideindex/format/IndexRecordIO.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace suitetest {

template <size_t N> bool WriteBytes(std::FILE *fp, const unsigned char (&ac)[N])
{
    return fp && std::fwrite(ac, 1, N, fp) == N;
}

template <size_t N> bool ReadBytes(std::FILE *fp, unsigned char (&ac)[N])
{
    return fp && std::fread(ac, 1, N, fp) == N;
}

inline bool WritePepInfoEx(std::FILE *fp, const PeptideIndex::_PEP_INFO_EX &stPep)
{
    unsigned char ac[PeptideIndex::PEP_EX_RECORD_SIZE];
    PeptideIndex::EncodePepInfoEx(stPep, ac);
    return WriteBytes(fp, ac);
}

inline bool ReadPepInfoEx(std::FILE *fp, PeptideIndex::_PEP_INFO_EX &stPep)
{
    unsigned char ac[PeptideIndex::PEP_EX_RECORD_SIZE];
    if (!ReadBytes(fp, ac))
        return false;
    PeptideIndex::DecodePepInfoEx(ac, stPep);
    return true;
}

inline bool WritePepInfo(std::FILE *fp, const PeptideIndex::_PEP_INFO &stPep)
{
    unsigned char ac[PeptideIndex::PEP_RECORD_SIZE];
    PeptideIndex::EncodePepInfo(stPep, ac);
    return WriteBytes(fp, ac);
}

inline bool ReadPepInfo(std::FILE *fp, PeptideIndex::_PEP_INFO &stPep)
{
    unsigned char ac[PeptideIndex::PEP_RECORD_SIZE];
    if (!ReadBytes(fp, ac))
        return false;
    PeptideIndex::DecodePepInfo(ac, stPep);
    return true;
}

inline bool WritePep2Pro(std::FILE *fp, const PeptideIndex::_PEP2PRO &stPep2Pro)
{
    // A count that disagrees with the list would shift every later offset.
    if (!fp || stPep2Pro.tProNum != stPep2Pro.vtProID.size())
        return false;
    std::vector<unsigned char> vcBuf;
    PeptideIndex::AppendPep2Pro(vcBuf, stPep2Pro);
    return std::fwrite(vcBuf.data(), 1, vcBuf.size(), fp) == vcBuf.size();
}

// Grows the list as the numbers arrive, so a corrupt count ends in a short
// read, not a huge allocation. stPep2Pro is only changed on success.
inline bool ReadPep2Pro(std::FILE *fp, PeptideIndex::_PEP2PRO &stPep2Pro)
{
    unsigned char acCount[4];
    if (!ReadBytes(fp, acCount))
        return false;
    const uint32_t tProNum = PeptideIndex::GetU32LE(acCount);
    std::vector<uint32_t> vtProID;
    unsigned char acChunk[4096];
    while (vtProID.size() < tProNum) {
        const size_t tWant = std::min<size_t>(tProNum - vtProID.size(), sizeof acChunk / 4);
        if (std::fread(acChunk, 4, tWant, fp) != tWant)
            return false;
        for (size_t i = 0; i < tWant; ++i)
            vtProID.push_back(PeptideIndex::GetU32LE(acChunk + 4 * i));
    }
    stPep2Pro.tProNum = tProNum;
    stPep2Pro.vtProID = std::move(vtProID);
    return true;
}

} // namespace suitetest

#endif
