#ifndef PEPTIDEINDEX_PEPTIDEDATREADERBASE_H
#define PEPTIDEINDEX_PEPTIDEDATREADERBASE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <peptideindex/format/FileHandle.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/format/IndexSettings.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>
#include <peptideindex/read/RandomPeptideReader.h>

namespace PeptideIndex {

// What the disk and the memory-mapped reader share: opening the meta file and
// the protein source, identifier -> dat file and record, record decoding,
// sequence fetch, sequential reading, mass lookup, protein-list parsing and
// every check. A derived reader only decides how the bytes of a file are reached.
//
// Defined behaviour beyond the plain reading rules:
//  - Open on an open reader closes it first; a failed Open leaves it closed.
//  - Reads of an identifier in range on a closed reader fail ("Reader is not open!").
//  - The plain family (_PEP_INFO, _PEP_SQ) needs a peptide-only index, the
//    extended family (_PEP_INFO_EX, _PEP_SQ_EX, GetIDByMass, GetProIDByPos) an
//    extended one; the other kind fails instead of misreading records.
//  - Bytes past the end of a file, a cDatNum >= tIdxNum or a protein list
//    running past its file fail; nothing outside a file is ever returned.
//  - Open refuses a damaged index: a meta file whose parts disagree
//    (CMetaReader::CheckConsistency), a multiplier other than MASS_MULTIPLIER, a
//    records file missing or of another size than its item's count, a
//    records file numbered tIdxNum (a range the meta file does not count).
//  - A peptide is returned only from a record that describes one: length in
//    the index's length window, residues inside one protein (in extended
//    records: the protein the record names), the dat number of the file it
//    lies in; for indexes that record their settings, missed cleavages within
//    the limit and residues that weigh the stored mass to the recorded
//    masses' rounding.
//    The stored records (GetByID of _PEP_INFO, _PEP_INFO_EX) are returned as
//    they are.
//  - A protein list is non-empty, strictly ascending and within the database;
//    asked for the peptide read last, it lies where that record's list lies
//    and names the peptide's protein and only proteins holding it.
//  - Masses are checked where they are read, not all at Open: GetIDByMass and
//    GetIDRangeByMass fail when the masses their bisection and window read do
//    not ascend, the peptide reads (_PEP_SQ, _PEP_SQ_EX) when the record's
//    mass does not lie between its neighbours' in its file.
class CPeptideDatReaderBase : public CRandomPeptideReader {
public:
    ~CPeptideDatReaderBase() override;

    void Open(const std::string &) override {}
    void Open(const std::string &strWorkPath, const std::string &strMetaName, bool bFlag,
              ProteinIndex::ProteinRandomReaderType eProType, bool bSQEX) override;
    void Close() override;
    bool GetNext(_PEP_SQ &stPep) override;
    bool GetNext(_PEP_SQ_EX &stPep) override;
    bool GetProIDByPos(unsigned char cDatNum, uint32_t tPos, std::vector<uint32_t> &vtProID) override;
    uint32_t GetCurrentID() const override { return m_tSQID; }
    bool GetByID(_PEP_SQ &stPep, uint32_t tSQID) override;
    bool GetByID(_PEP_SQ_EX &stPep, uint32_t tSQID) override;
    // An identifier whose mass is exactly tMass * MASS_MULTIPLIER if any (any one of a
    // run of equal masses), else the largest one below; 0 when all masses are
    // above, the last when all are below. An index without peptides gives 0.
    // Masses from 42950 Da on lie above every storable mass: the last identifier.
    uint32_t GetIDByMass(uint32_t tMass) override;
    // The identifiers [tFirst, tEnd) whose stored mass lies in [tLow, tHigh]
    // (mass units, both ends inclusive, as the peptide windows of the tools);
    // tFirst == tEnd when none does. Same records kind and checks as GetIDByMass.
    void GetIDRangeByMass(uint64_t tLow, uint64_t tHigh, uint32_t &tFirst, uint32_t &tEnd);
    // The open index's meta head (mass kind, mass and length windows).
    const _META_HEAD &GetMetaHead() const { return m_metaReader.GetMetaHead(); }
    // The protein store the open reader fetches sequences from (nullptr when closed).
    const ProteinIndex::CRandomReader *GetProteinStore() const { return m_bOpen ? m_pRandomSQReader.get() : nullptr; }

    // The stored records as they are in the files.
    virtual bool GetByID(_PEP_INFO &stPep, uint32_t tSQID);
    virtual bool GetByID(_PEP_INFO_EX &stPep, uint32_t tSQID);

    // The settings the open index was built with (empty for an index built
    // before they were recorded).
    const CIndexSettings &GetIndexSettings() const { return m_settings; }

    // Makes the protein-list file of dat file tDatNum current.
    virtual void OpenPep2Pro(uint32_t tDatNum) = 0;

    size_t _GetstPepSize() const { return 10; }
    uint64_t _GetPepPosByID(uint32_t k) const { return uint64_t(10) * k; }
    size_t _GetstPep2ProSize() const { return 19; }
    uint64_t _GetPep2ProPosByID(uint32_t k) const { return uint64_t(19) * k; }

protected:
    // szClass names the reader in diagnostics and failures. bQuietPepSQ: an
    // out-of-range GetByID(_PEP_SQ&) answers false without a diagnostic.
    CPeptideDatReaderBase(const char *szClass, bool bQuietPepSQ);

    // Called at the end of Open, after meta file and protein source; a failure
    // must leave nothing open.
    virtual void _OpenFiles() = 0;
    virtual void _CloseFiles() = 0;
    // Exactly tSize bytes at tOffset of the peptide file of tDatNum, or false
    // when the file is shorter.
    virtual bool _ReadDat(uint32_t tDatNum, uint64_t tOffset, unsigned char *p, size_t tSize) = 0;
    // The same bytes in place, where the file is mapped; null where it is not (or
    // is shorter): the caller then reads them with _ReadDat.
    virtual const unsigned char *_PeekDat(uint32_t /*tDatNum*/, uint64_t /*tOffset*/, size_t /*tSize*/)
    {
        return nullptr;
    }
    // The same on the current protein-list file (set by OpenPep2Pro).
    virtual bool _ReadPep2Pro(uint64_t tOffset, unsigned char *p, size_t tSize) = 0;
    // Byte size of the current protein-list file.
    virtual uint64_t _Pep2ProSize() const = 0;

    std::string _DatPath(uint32_t tDatNum) const;
    // The records file of tDatNum, open for reading; fails at Open unless it
    // holds exactly its item's records.
    CFilePtr _OpenDat(uint32_t tDatNum) const;
    std::string _Pep2ProPath(uint32_t tDatNum) const;
    [[noreturn]] void _Fail(const char *szMethod, const char *szDetail, const std::vector<std::string> &vstrInfo) const;

    const char *m_szClass;
    CMetaReader m_metaReader;
    ProteinIndex::CProteinRandomReaderFactory m_proFactory;
    std::unique_ptr<ProteinIndex::CRandomReader> m_pRandomSQReader;
    uint32_t m_tSQID = 0;
    std::string m_strPrefix;
    bool m_bSQEX = false;
    // Readers whose every file read is a system call keep the mass buckets
    // their lookups read (see m_pKeptMass).
    bool m_bKeepBuckets = false;

private:
    CIndexSettings m_settings;
    // Residue masses the index was weighed with, in mass units by byte (from
    // its settings); empty when it does not record them.
    std::vector<uint32_t> m_vtWeight;
    // Missed cleavages the index was built with (from its settings); -1 when it
    // does not record them.
    int m_nMaxMiss = -1;
    void _LoadMissLimit();
    // Fails unless a peptide's length lies in the index's length window and,
    // where the index records its settings, its missed cleavages lie within
    // the limit.
    void _CheckLength(uint32_t tPos, unsigned char cLen, unsigned char cMiss) const;
    // Fails unless the residues fetched for a record weigh its stored mass
    // (where the index records its masses).
    void _CheckWeight(std::string_view svResidues, uint32_t tPos, uint32_t tMass) const;
    // Its failure, apart, so the check itself keeps a small frame.
    [[noreturn]] void _FailWeight(std::string_view svResidues, uint32_t tPos, uint32_t tMass, uint64_t tSum) const;
    // The residues of a fetched sequence, without the flanks "K." and ".S" of the extended form.
    std::string_view _Residues(const std::string &strSQ, unsigned char cLen) const
    {
        return m_bSQEX && strSQ.size() >= size_t(cLen) + 4 ? std::string_view(strSQ).substr(2, cLen)
                                                            : std::string_view(strSQ);
    }
    void _LoadWeights();
    uint32_t _PepNum() const { return m_metaReader.GetMetaHead().tUniquePepSQNum; }
    // Writes the two out-of-range lines; szWhat follows "Class::".
    void _Diagnose(const char *szWhat, uint32_t tSQID) const;
    // Dat file and record number of a valid identifier.
    uint32_t _Locate(uint32_t tSQID, uint32_t &tRecord) const;
    // bNeighbours: read with the records beside it in its file, failing unless
    // its mass lies between theirs.
    void _ReadRecord(const char *szFamily, bool bEx, uint32_t tSQID, unsigned char *p, bool bNeighbours = false);
    // pSpan: tBefore (0 or 1) records, the one read, tAfter (0 or 1) records.
    void _CheckNeighbours(const unsigned char *pSpan, uint32_t tBefore, uint32_t tAfter, uint32_t tSQID) const;
    // Fails unless an extended record describes a peptide of its protein in the
    // dat file it was read from; returns the protein's GetProteinSQPos.
    size_t _CheckRecord(const _PEP_INFO_EX &stInfo) const;
    [[noreturn]] void _FailRecord(const char *szDetail, const _PEP_INFO_EX &stInfo) const;
    // Fails unless a list of the peptide read last names its protein and only proteins holding it.
    void _CheckListHolds(const std::vector<uint32_t> &vtList) const;
    // Fails unless the list of the peptide read last, [tPos, tEnd), is where its
    // record's list must be: at 0 for a file's first record, ending where the
    // next record's list starts or, for the last, at the end of the file.
    void _CheckListPlace(uint64_t tPos, uint64_t tEnd);
    [[noreturn]] void _FailMassOrder(const char *szMethod, uint32_t tSQID) const;
    size_t _RecordSize() const { return m_metaReader.GetMetaHead().bPep2Pro ? PEP_EX_RECORD_SIZE : PEP_RECORD_SIZE; }
    // Per protein of the source: its first residue's position and the end of
    // its residues, read from the store's own list so a record check calls
    // nothing.
    void _LoadProteinBounds();
    size_t _ProFirst(uint32_t tProID) const { return m_pProPos[tProID] + ProteinIndex::CRandomReader::GAP_SIZE; }
    size_t _ProEnd(uint32_t tProID) const { return tProID + 1 < m_tProNum ? m_pProPos[tProID + 1] : m_tSQEnd; }
    const size_t *m_pProPos = nullptr;
    size_t m_tProNum = 0;
    size_t m_tSQEnd = 0;
    uint32_t m_tReadDat = 0; // dat file of the last record read

    // The peptide read last by GetByID(_PEP_SQ_EX&), after its checks passed.
    _PEP_INFO_EX m_stLastPep;
    uint32_t m_tLastSQID = UINT32_MAX; // UINT32_MAX: none
    // The record after it, read by the list check; the next read of that
    // identifier takes it from here, so a walk still reads each record once.
    uint32_t m_tAheadSQID = UINT32_MAX;
    unsigned char m_acAhead[PEP_EX_RECORD_SIZE];
    // The records read with the peptide read last (tBefore, it, tAfter): a
    // walk's next read takes two of them from here and reads one.
    uint32_t m_tSpanSQID = UINT32_MAX;
    uint32_t m_tSpanBefore = 0;
    unsigned char m_acSpan[3 * PEP_EX_RECORD_SIZE];
    double _Mass(uint32_t tMass) const;
    // Masses of identifiers [tFirst, tFirst + tCount), one read per dat file touched.
    void _ReadMassesFromFiles(uint32_t tFirst, uint32_t tCount, std::vector<uint32_t> &vtMass);
    // First identifier whose mass is >= tTarget (bUpper: > tTarget), or the
    // peptide count; fails as szMethod when the masses it reads do not ascend.
    uint32_t _MassBound(const char *szMethod, uint64_t tTarget, bool bUpper);
    // Sizes the sample on the first lookup after Open.
    void _PrepareMassSample();
    // Sample s's mass, read on first use (marked known by the bisection once checked).
    uint32_t _SampleMass(size_t s);

    // Every m_tSampleStep-th mass, read as bisections reach it and kept: the
    // upper levels are shared by all lookups, so a lookup mostly reads a few
    // samples and one bucket.
    std::unique_ptr<uint32_t[]> m_pMassSample; // not zero-filled: a large index's sample is 440 KB
    size_t m_tSamples = 0;
    std::vector<unsigned char> m_vcSampleKnown;
    // Masses of the buckets read so far, for a reader whose reads are system
    // calls (m_bKeepBuckets): a bucket is read and checked once.
    std::unique_ptr<uint32_t[]> m_pKeptMass;
    std::vector<uint32_t> m_vtOne;
    uint32_t m_tSampleStep = 0;
    std::vector<uint32_t> m_vtBucket;
    uint32_t m_tBucketFirst = UINT32_MAX; // first identifier of m_vtBucket within one lookup
    std::vector<unsigned char> m_vcBucket;
    std::vector<uint32_t> m_vtList; // the list GetProIDByPos is reading

    bool m_bQuietPepSQ;
    bool m_bOpen = false;
};

} // namespace PeptideIndex

#endif
