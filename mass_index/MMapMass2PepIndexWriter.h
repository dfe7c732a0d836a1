#ifndef PEPTIDEINDEX_MMAPMASS2PEPINDEXWRITER_H
#define PEPTIDEINDEX_MMAPMASS2PEPINDEXWRITER_H

#include "WeighMapExport.h"

#include <cstdint>
#include <functional>
#include <string>

#include "Mass2PepIndexWriter.h"
#include "MetaCreater.h"
#include "MetaReader.h"

namespace PeptideIndex {

// Writes, for every dat file of a peptide index, its pair of mass-to-peptide
// files beside the index, and records the distinct masses per dat file and in
// total in the meta file. The records of a dat file are sorted by mass, so
// each pair is written in one streaming pass whose memory does not grow with
// the records. A pair becomes visible (and is counted in the meta file) only
// once it is written whole.
//
// While writing it prints one line per record and one per distinct mass on
// standard output, and lists the last dat file's pair in "idx.txt" and
// "id.txt" in the current directory; both can be switched off.
class WEIGHMAP_EXPORT CMMapMass2PepIndexWriter : public CMass2PepIndexWriter {
public:
    using ProgressFn = std::function<void(int nDat, int nDatNum, uint32_t tRecords, uint32_t tMasses)>;

    CMMapMass2PepIndexWriter() = default;
    // Throws std::runtime_error when the meta file cannot be loaded.
    void Open(std::string strWorkPath, std::string strMetaName) override;
    void Close() override {}
    // Throws std::runtime_error when a record file is missing, shorter than its
    // meta item says or out of mass order, when an output or listing file
    // cannot be written whole, or when the meta file cannot be patched.
    // Pairs of earlier dat files stay written and counted.
    void WriteIndex() override;
    ~CMMapMass2PepIndexWriter() override {}

    void SetCounterLines(bool b) { m_bCounterLines = b; }
    void SetListings(bool b) { m_bListings = b; }
    // Called after each dat file's pair is written and counted.
    void SetProgress(ProgressFn fn) { m_fnProgress = std::move(fn); }
    // The pair of one records file alone (strStem + its two extensions), its
    // identifiers from tFirstID; returns its distinct masses. No meta file is
    // read or patched. Throws as WriteIndex.
    uint32_t WriteRangePair(const std::string &strRecords, uint32_t tRecords, bool bPep2Pro,
                            const std::string &strStem, uint32_t tFirstID);
    // Distinct masses written so far, over all dat files.
    uint32_t GetMassNum() const { return m_tMassNum; }

protected:
    void _WriteIndex(int n);
    void _WriteMeta(int n, uint32_t tMassNum);
    uint32_t _WritePair(const std::string &strRecords, uint32_t tRecords, bool bPep2Pro, const std::string &strStem);

private:
    CMetaReader m_metaReader;
    CMetaCreater m_metaCreater;
    uint32_t m_tPepID = 0;
    uint32_t m_tMassNum = 0;
    bool m_bCounterLines = true;
    bool m_bListings = true;
    ProgressFn m_fnProgress;
};

} // namespace PeptideIndex

#endif
