#ifndef PROTEOMICS_SDK_DATREADER_H
#define PROTEOMICS_SDK_DATREADER_H

#include <fstream>
#include <string>

#include "SeqLoader.h"

namespace proteomics_sdk {

// Reads flat-file DAT protein databases (Swiss-Prot layout) and condenses each
// entry into accession "AC|NAME", description "DE - OS" and sequence.
//
// Past the last entry ReadNextProtein returns an empty record. An entry cut
// off by the end of the file before its "SQ" line comes back with the fields
// read so far and an empty sequence, and IsEnd() is then true: callers tell
// it by an empty m_strSQ with IsEnd() true. A last line without a line end is
// read like any other line.
class CDATReader : public CSeqLoader {
public:
    CDATReader() = default;
    ~CDATReader() override = default;

    ProDataBaseType GetDBType() override { return ProDB_Dat; }
    bool Open(const std::string &strFileName) override;
    void Close() override;
    std::size_t TotalProNumInFile() override { return 0; }
    bool IsEnd() override { return m_ifFile.eof(); }
    CProtein ReadNextProtein() override;
    CProtein ReadProteinByID(std::size_t tID) override;
    CProtein ReadProteinByProAC(const std::string &) override { return CProtein(); }
    double massCalculate(const std::string &strSQ, int nMassType) override;

private:
    // Returns false when the file ends before the "SQ" line.
    bool _ReadTaggedLines(char *szBuf, std::size_t tLen, CProtein &pro);
    void _Condense(CProtein &pro);
    std::string _ReadSequence(char *szBuf);
    void _SkipEntryRest(char *szBuf);

    std::ifstream m_ifFile;
    std::string m_strFileName;
};

} // namespace proteomics_sdk

#endif
