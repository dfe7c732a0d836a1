#include <peptideindex/format/IndexRecordIO.h>

namespace PeptideIndex {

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
    unsigned char acNum[4];
    PutU32LE(acNum, static_cast<uint32_t>(stPep2Pro.vtProID.size()));
    vcBuf.insert(vcBuf.end(), acNum, acNum + 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The numbers are already in file order: one copy, no zero-fill first.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(stPep2Pro.vtProID.data());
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
