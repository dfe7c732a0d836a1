#ifndef PEPTIDEINDEX_MASS2PEPREADERBASE_H
#define PEPTIDEINDEX_MASS2PEPREADERBASE_H

#include <peptideindex/mass_index/WeighMapExport.h>

#include <memory>

#include <peptideindex/mass_index/Mass2PepFiles.h>
#include <peptideindex/mass_index/Mass2PepIndexReader.h>
#include <peptideindex/mass_index/Mass2PepPair.h>
#include <peptideindex/read/MetaReader.h>

namespace PeptideIndex {

// What both readers share: the window, the choice of dat files and the
// bisecting walk of an idx file. The derived readers only open the files.
//
// Nothing is taken on trust. Open checks the meta file as the peptide readers
// do (CMetaReader::CheckForReading) and that every pair has the sizes its meta
// item gives (8 bytes a mass, 4 an identifier, its records). A query checks
// each idx entry it reads, from the one before the window to the first past
// it, against the peptide records it points to: its mass is its start
// record's, the record before holds the previous entry's mass (none was left
// out) or, for the first entry read, one below the window; the last entry's
// mass runs to the file's end. Each identifier returned is checked too: dat
// entry e of dat file n can only hold n's first identifier + e. So an answer
// is the one the records give, or a failure: "Damaged index file!" or
// "Damaged data file!" naming the file. The records are taken as the peptide
// readers leave them (sorted by mass, as the builders write them).
class WEIGHMAP_EXPORT CMass2PepReaderBase : public CMass2PepIndexReader {
public:
    void Open(std::string strWorkPath, std::string strMetaName) override;
    void Close() override;
    void GetPepIDByMass(double dfMinMass, double dfMaxMass, std::vector<uint32_t> &vtID) override;

protected:
    explicit CMass2PepReaderBase(const char *szClass) : m_szClass(szClass) {}

    // The first and last dat file whose range can hold a mass of [tMin, tMax];
    // -1 for none.
    void _GetRange(int &nMetaMin, int &nMetaMax, uint32_t tMin, uint32_t tMax) const;
    void _OpenIDXFiles(int nMetaMin, int nMetaMax, uint32_t tMin, uint32_t tMax, std::vector<uint32_t> &vtID);
    void _GetIDs(CMass2PepPair &pair, int nDat, uint32_t tMin, uint32_t tMax, std::vector<uint32_t> &vtID);
    // Whether idx entry j (tMass, tStart) is what the records say (see above);
    // tBefore: the previous entry's mass, or for the first entry read the
    // bound the record before it must lie below.
    bool _AgreesWithRecords(CMass2PepPair &pair, uint64_t j, uint32_t tMass, uint32_t tStart, uint32_t tBefore,
                            bool bFirst) const;
    // Both files of every dat file exist with the sizes its meta item gives.
    void _CheckPairSizes() const;
    // The pair of dat file nDat holds the entries its meta item counts.
    void _CheckPairCounts(const CMass2PepPair &pair, int nDat) const;
    // Opens the pair of dat file n; fails with the reader's open failures.
    virtual std::unique_ptr<CMass2PepPair> _OpenPair(const CMass2PepFileNames &names) = 0;
    // Whether the pair of the last dat file a query read stays open for the
    // next query (until Close or Open): a reader whose opening costs more
    // than a window's reads says so.
    virtual bool _KeepsPair() const { return false; }
    CMass2PepFileNames _FileNames(int nDat) const;

    [[noreturn]] void _Fail(const char *szMethod, const char *szDetail, const std::vector<std::string> &vstrInfo = {},
                            Mass2PepFailure eKind = Mass2PepFailure::Other) const;

    CMetaReader m_metaReader;
    std::vector<uint32_t> m_vtFirstID; // per dat file, its first peptide identifier
    std::unique_ptr<CMass2PepPair> m_pKeptPair; // see _KeepsPair
    int m_nKeptDat = -1;
    const char *m_szClass;
};

} // namespace PeptideIndex

#endif
