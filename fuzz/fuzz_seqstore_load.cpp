// The protein store loading a fuzzed FASTA file. The first byte picks the
// chunk size of a second load (0: one load only); both loads must agree, and
// every protein must read back as residues only.
#include "FuzzSupport.h"
#include <peptideindex/SeqStore/MemoryRandomReader.h>

#include <stdexcept>

using ProteinIndex::CMemoryRandomReader;

namespace {

// Counts a '>' only at the very start of the data or right after a '\n', so ">A\nMK>X\n>B" gives
// 2. LLVMFuzzerTestOneInput holds the store's protein count against this number.
size_t HeaderLines(const uint8_t *p, size_t n)
{
    size_t tCount = 0;
    for (size_t i = 0; i < n; ++i)
        if (p[i] == '>' && (i == 0 || p[i - 1] == '\n'))
            ++tCount;
    return tCount;
}

// Sends each protein through the store's read calls. Only the bytes of the whole sequence are
// judged; the other results are dropped, as those calls are made for the reads themselves.
void Walk(const CMemoryRandomReader &store)
{
    std::string strSQ;
    for (size_t i = 0; i < store.GetProteinNum(); ++i) {
        store.ReadProteinSQ(strSQ, i);
        for (char c : strSQ)
            if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                fuzz::WrongAnswer("a sequence holds a byte that is no residue");
        store.GetProteinAC(i);
        const size_t tLen = store.GetProteinLen(i);
        const size_t tPos = store.GetProteinSQPos(i);
        // The length is passed as an unsigned char, so it is capped first: a protein of 300
        // residues asks for 255, where a bare cast would wrap to 44.
        const unsigned char cLen = static_cast<unsigned char>(tLen < 255 ? tLen : 255);
        store.ReadPepSQ(strSQ, tPos, cLen);
        store.ReadPepSQEX(strSQ, tPos, cLen);
        store.ReadProteinPepSQEX(strSQ, i, 0, cLen);
        // For an empty protein tLen - 1 would wrap to the largest size_t, so the last-residue read
        // needs this guard.
        if (tLen > 0)
            store.ReadProteinPepSQEX(strSQ, i, tLen - 1, 1);
    }
}

} // namespace

namespace {

// Only std::runtime_error counts as a refusal of the input; an exception of another type leaves
// the fuzz target and ends the run.
bool Load(CMemoryRandomReader &store)
{
    try {
        store.Open(fuzz::CScratch::Dir(), "db");
        return true;
    } catch (const std::runtime_error &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    // The selector byte must exist before pData[0] is read and tSize - 1 is formed.
    if (tSize == 0)
        return 0;
    const size_t tChunk = pData[0];
    fuzz::WriteFile(fuzz::CScratch::Dir() + "db.fasta", pData + 1, tSize - 1);
    CMemoryRandomReader store;
    const bool bLoaded = Load(store);
    if (bLoaded) {
        if (fuzz::CheckAnswers() && store.GetProteinNum() != HeaderLines(pData + 1, tSize - 1))
            fuzz::WrongAnswer("protein count differs from the header lines");
        // A runtime_error from Walk is accepted as well, and then the out-of-range request below
        // is skipped.
        try {
            Walk(store);
            // Out-of-range requests must fail, not read outside the store.
            std::string strSQ;
            store.ReadPepSQ(strSQ, store.GetSQBufferSize(), 1);
        } catch (const std::runtime_error &) {
        }
    }
    if (tChunk == 0 || !fuzz::CheckAnswers())
        return 0;
    CMemoryRandomReader chunked;
    // The size, 1 to 255 here, has to be set before Load, because Open does the reading.
    chunked.SetChunkSize(tChunk);
    if (Load(chunked) != bLoaded)
        fuzz::WrongAnswer("a load in small chunks and a whole load disagree on success");
    if (!bLoaded)
        return 0;
    // Equal counts are settled first, so that index i is valid in both stores in the loop below.
    if (chunked.GetProteinNum() != store.GetProteinNum())
        fuzz::WrongAnswer("the chunked load counts other proteins");
    std::string strA, strB;
    for (size_t i = 0; i < store.GetProteinNum(); ++i) {
        store.ReadProteinSQ(strA, i);
        chunked.ReadProteinSQ(strB, i);
        if (strA != strB || store.GetProteinAC(i) != chunked.GetProteinAC(i))
            fuzz::WrongAnswer("the chunked load reads protein " + std::to_string(i) + " otherwise");
    }
    return 0;
}
