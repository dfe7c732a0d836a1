#ifndef PROTEOMICS_SDK_SEQSAVER_H
#define PROTEOMICS_SDK_SEQSAVER_H

#include <string>

#include <peptideindex/plugins/common/Protein.h>
#include <peptideindex/plugins/common/ProteinTypes.h>

namespace proteomics_sdk {

// Writes a protein database file. Objects come from CSeqSaverFactory;
// the caller deletes them through this interface.
class CSeqSaver {
public:
    virtual ~CSeqSaver() = default;
    virtual ProDataBaseType GetDBType() = 0;
    virtual bool Open(const std::string &strFileName) = 0;
    virtual void Close() = 0;
    virtual bool IsEnd() = 0;
    virtual bool WriteProteinToTargetFile(CProtein pro) = 0;
};

} // namespace proteomics_sdk

#endif
