#ifndef PROTEOMICS_SDK_FASTAREADER_H
#define PROTEOMICS_SDK_FASTAREADER_H

#include <fstream>
#include <string>

#include <peptideindex/plugins/common/SeqLoader.h>

namespace proteomics_sdk {

// Reads FASTA protein databases. Look-ups by position or accession scan the
// file from its start; no offsets are kept.
//
// A last line without a line end is read like any other line.
// ReadProteinByProAC answers an accession that no header carries with an
// empty record, so a miss shows as m_strAC differing from the accession asked
// for.
class CFastaReader : public CSeqLoader {
public:
    CFastaReader() = default;
    ~CFastaReader() override = default;

    ProDataBaseType GetDBType() override { return ProDB_Fasta; }
    bool Open(const std::string &strFileName) override;
    void Close() override;
    std::size_t TotalProNumInFile() override;
    bool IsEnd() override { return m_ifFile.eof(); }
    CProtein ReadNextProtein() override;
    CProtein ReadProteinByID(std::size_t tID) override;
    CProtein ReadProteinByProAC(const std::string &strAC) override;
    double massCalculate(const std::string &strSQ, int nMassType) override;

private:
    std::string _ReadEntrySQ(char *szBuf);
    void _Rewind();

    std::ifstream m_ifFile;
    std::string m_strFileName;
};

} // namespace proteomics_sdk

#endif
