#ifndef PROTEOMICS_SDK_DATREADER_H
#define PROTEOMICS_SDK_DATREADER_H

#include <fstream>
#include <string>

#include <peptideindex/plugins/SeqLoader/LineInput.h>
#include <peptideindex/plugins/common/SeqLoader.h>

namespace proteomics_sdk {

// Reads flat-file DAT protein databases (Swiss-Prot layout) and condenses each
// entry into accession "AC|NAME", description "DE - OS" and sequence. AC is
// the first accession of the AC lines, NAME the ID line's first word; neither
// holds a blank.
//
// Past the last entry ReadNextProtein returns an empty record. An entry cut
// off by the end of the file before its "SQ" line comes back with the fields
// read so far and an empty sequence, and IsEnd() is then true: callers tell
// it by an empty m_strSQ with IsEnd() true. A last line without a line end is
// read like any other line.
//
// An entry that would otherwise run into its neighbour or come back wrong
// fails with a message naming it and its line: "//" before any "SQ" line, a
// sequence not closed by "//" (the file ends, or the next "ID" line comes),
// and a line too short for its content column. The message is the text of the
// CPluginException before its first "at" line (PluginFailureMessage).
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
    std::string _ReadSequence(char *szBuf, const CProtein &pro);
    void _SkipEntryRest(char *szBuf);
    // Line reads that keep m_tLine, the number of the last line read.
    LineRead _ReadLine(char *szBuf, std::size_t &tLen);
    LineRead _ReadLineHead(char *szBuf, std::size_t &tLen);
    // The line's content from its sixth column on.
    std::string _Content(const std::string &strLine, const CProtein &pro) const;
    // "entry NAME at line N", for messages.
    std::string _Entry(const CProtein &pro) const;

    std::ifstream m_ifFile;
    std::string m_strFileName;
    std::size_t m_tLine = 0;
    std::size_t m_tEntryLine = 0; // first line of the entry being read
};

} // namespace proteomics_sdk

#endif
