#ifndef TOOLS_RANGERESULT_H
#define TOOLS_RANGERESULT_H

#include "MetaHead.h"

#include <cstdint>
#include <string>
#include <vector>

// What the job of one mass range wrote (<work_dir>/range-K.json, written
// last: its existence means the range is done).
struct CRangeFileEntry {
    std::string strName; // in the work folder
    uint64_t lSize = 0;
    std::string strChecksum; // FileChecksum
};

struct CRangeResult {
    uint32_t k = 0;
    std::string strPlanId;
    double lfMassLo = 0, lfMassHi = 0;
    std::string strDatabaseChecksum;
    PeptideIndex::_META_ITEM stItem; // the range's meta item, distinct masses included
    uint64_t lWeightless = 0;
    std::vector<CRangeFileEntry> vFiles;
};

// "range-K.json"
std::string RangeResultName(uint32_t k);

// "crc32:" and eight hex digits. Throws std::runtime_error when the file cannot be read.
std::string FileChecksum(const std::string &strPath);

// The entry of a file as it is now.
CRangeFileEntry DescribeFile(const std::string &strDir, const std::string &strName);

void WriteRangeResult(const std::string &strPath, const CRangeResult &result);

// Throws std::runtime_error naming the file and what is wrong with it.
CRangeResult ReadRangeResult(const std::string &strPath);

#endif
