#ifndef SEQSTORE_MEMORYRANDOMREADER_H
#define SEQSTORE_MEMORYRANDOMREADER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <peptideindex/SeqStore/RandomReader.h>
#include <peptideindex/SeqStore/ProteinLists.h>
#include <peptideindex/SeqStore/SQBuffer.h>

namespace ProteinIndex {

// Keeps a whole FASTA database in memory as one residue buffer:
// [gap][protein 0][gap][protein 1]...[gap][protein n-1][gap].
class CMemoryRandomReader : public CRandomReader {
public:
    // tMaxPos: largest position index records can hold (they store u32).
    explicit CMemoryRandomReader(size_t tMaxPos = UINT32_MAX);
    CMemoryRandomReader(const CMemoryRandomReader &) = delete;
    CMemoryRandomReader &operator=(const CMemoryRandomReader &) = delete;

    void Open(const std::string &strWorkDir, const std::string &strDBName) override;
    void ReadProteinSQ(std::string &strSQ, size_t tProID) const override;
    size_t GetProteinNum() const override;
    size_t GetProteinPos(size_t tProID) const override;
    size_t GetProteinSQPos(size_t tProID) const override;
    void ReadPepSQ(std::string &strSQ, size_t tPos, unsigned char cLen) const override;
    void ReadProteinPepSQEX(std::string &strSQ, size_t tProID, size_t tOffset, unsigned char cLen) const override;
    void ReadPepSQEX(std::string &strSQ, size_t tPos, unsigned char cLen) const override;
    std::string GetProteinAC(size_t tProID) const override;

    size_t GetProteinLen(size_t tProID) const;
    // Bytes Open reads at a time (at least 1); small values let tests put
    // chunk boundaries anywhere in a file.
    void SetChunkSize(size_t tBytes) { m_tChunkSize = tBytes ? tBytes : 1; }

private:
    class CFastaParser;

    std::string _ResolvePath(const std::string &strWorkDir, const std::string &strDBName) const;
    void _CheckProID(const char *szMethod, size_t tProID) const;

    size_t m_tMaxPos;
    size_t m_tChunkSize;
    CSQBuffer m_sqBuffer;                  // residue buffer with gaps
    std::unique_ptr<CProteinLists> m_pLists; // protein starts and accessions; none before Open
};

} // namespace ProteinIndex

#endif
