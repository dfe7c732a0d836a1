#ifndef PROTEOMICS_SDK_FASTAWRITER_H
#define PROTEOMICS_SDK_FASTAWRITER_H

#include <fstream>
#include <string>

#include <peptideindex/plugins/common/SeqSaver.h>

namespace proteomics_sdk {

// Writes FASTA: a header ">AC DE" and the sequence in lines of 60, always
// closed by one line holding the remainder (empty when the length is a
// multiple of 60). WriteProteinToTargetFile returns false when the writer is
// not open or the stream failed, so a full disk does not pass unnoticed.
class CFastaWriter : public CSeqSaver {
public:
    CFastaWriter() = default;
    ~CFastaWriter() override = default;

    ProDataBaseType GetDBType() override { return ProDB_Fasta; }
    bool Open(const std::string &strFileName) override;
    void Close() override;
    bool IsEnd() override { return m_ofFile.eof(); }
    bool WriteProteinToTargetFile(CProtein pro) override;

private:
    std::ofstream m_ofFile;
    std::string m_strFileName;
};

} // namespace proteomics_sdk

#endif
