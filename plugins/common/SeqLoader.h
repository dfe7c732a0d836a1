#ifndef PROTEOMICS_SDK_SEQLOADER_H
#define PROTEOMICS_SDK_SEQLOADER_H

#include <cstddef>
#include <string>

#include <peptideindex/plugins/common/Protein.h>
#include <peptideindex/plugins/common/ProteinTypes.h>

namespace proteomics_sdk {

// Reads a protein database file. Objects come from CSeqLoaderFactory;
// the caller deletes them through this interface.
class CSeqLoader {
public:
    virtual ~CSeqLoader() = default;
    virtual ProDataBaseType GetDBType() = 0;
    virtual bool Open(const std::string &strFileName) = 0;
    virtual void Close() = 0;
    virtual std::size_t TotalProNumInFile() = 0;
    virtual bool IsEnd() = 0;
    virtual CProtein ReadNextProtein() = 0;
    virtual CProtein ReadProteinByID(std::size_t tID) = 0;
    virtual CProtein ReadProteinByProAC(const std::string &strAC) = 0;
    virtual double massCalculate(const std::string &strSQ, int nMassType) = 0;
};

} // namespace proteomics_sdk

#endif
