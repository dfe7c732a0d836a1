#ifndef SEQSTORE_RANDOMREADER_H
#define SEQSTORE_RANDOMREADER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ProteinIndex {

enum ProteinRandomReaderType {
    Protein_Random_Default = 0,
    Protein_Random_Index_Disk = 1,
    Protein_Random_Index_Memory = 2,
    Protein_Random_Index_Map = 3,
};

// Serves one protein database: sequences by protein number, peptide text by
// position. Positions address one residue space in which every protein is
// preceded by an 8-byte gap, so GetProteinSQPos(i) == GetProteinPos(i) + 8.
// Every failure is a std::runtime_error (text also written to stderr).
// Thread safety: after Open, the const operations may run on several threads at
// once (a build's threads share one reader); Open may not run beside them.
class CRandomReader {
public:
    virtual ~CRandomReader() = default;

    // The order of these operations is the interface's virtual table order.
    virtual void Open(const std::string &strWorkDir, const std::string &strDBName) = 0;
    virtual void ReadProteinSQ(std::string &strSQ, size_t tProID) const = 0;
    virtual size_t GetProteinNum() const = 0;
    virtual size_t GetProteinPos(size_t tProID) const = 0;
    virtual size_t GetProteinSQPos(size_t tProID) const = 0;
    virtual void ReadPepSQ(std::string &strSQ, size_t tPos, unsigned char cLen) const = 0;
    // Extended form: previous residue, ".", peptide, ".", next residue; "-" at a terminus.
    virtual void ReadProteinPepSQEX(std::string &strSQ, size_t tProID, size_t tOffset, unsigned char cLen) const = 0;
    virtual void ReadPepSQEX(std::string &strSQ, size_t tPos, unsigned char cLen) const = 0;
    // Accession: header text up to the first blank or tab.
    virtual std::string GetProteinAC(size_t tProID) const = 0;

    // Non-virtual access for hot comparators: the residues at [tPos, tPos + cLen),
    // valid until the next Open. Same checks as ReadPepSQ.
    std::string_view PeekPepSQ(size_t tPos, unsigned char cLen) const;
    const char *GetSQBuffer() const { return m_pSQ; }
    // Non-virtual, for per-record checks: GetProteinPos of every protein and,
    // after the last, where the final gap starts (GetProteinNum() + 1 entries);
    // null before Open. Every store keeps one: the readers' checks rely on it.
    const size_t *GetProteinPosList() const { return m_pProPos; }
    // Bytes of the gap before each protein (and after the last): a protein's
    // residues start GAP_SIZE after its GetProteinPos. Gap bytes are '\0',
    // which never occurs in residues.
    static constexpr size_t GAP_SIZE = 8;
    size_t GetSQBufferSize() const { return m_tSQSize; }
    // A 64-bit digest of the whole residue space (residues, protein bounds):
    // tells an index whether the database is still the one it was built from.
    // Computed once per Open, on first use. The cache is unguarded: the first
    // call must not run beside another one (the builders and readers make it
    // from one thread).
    uint64_t GetResidueChecksum() const;
    // A hint for the next Open: the residue space's size the caller expects
    // (an index's record of it). A store that reads every residue then folds
    // the checksum in as it reads; any other size only loses that.
    void ExpectResidueSpace(size_t tSize) { m_tExpectedSpace = tSize; }
    // The database file the last Open read (empty before one).
    const std::string &GetDBPath() const { return m_strDBPath; }

protected:
    CRandomReader() = default;
    CRandomReader(const CRandomReader &) = default;
    CRandomReader &operator=(const CRandomReader &) = default;

    void _SetSQBuffer(const char *pSQ, size_t tSize)
    {
        m_pSQ = pSQ;
        m_tSQSize = tSize;
        m_bChecksum = false;
    }
    size_t _ExpectedResidueSpace() const { return m_tExpectedSpace; }
    // The checksum of the buffer just set, folded while reading it.
    void _SetChecksum(uint64_t tChecksum)
    {
        m_tChecksum = tChecksum;
        m_bChecksum = true;
    }
    void _SetProteinPosList(const size_t *pProPos) { m_pProPos = pProPos; }
    void _SetDBPath(std::string strPath) { m_strDBPath = std::move(strPath); }
    [[noreturn]] void _ThrowBadRange(const char *szMethod, size_t tPos, size_t tLen) const;

private:
    std::string m_strDBPath;
    const char *m_pSQ = nullptr;
    size_t m_tSQSize = 0;
    const size_t *m_pProPos = nullptr;
    mutable uint64_t m_tChecksum = 0;
    mutable bool m_bChecksum = false;
    size_t m_tExpectedSpace = 0;
};

} // namespace ProteinIndex

#endif
