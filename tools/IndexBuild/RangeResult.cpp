/*
 * Records what the job of one mass range produced, as a JSON result that lists each file with its
 * size and checksum. DescribeFile makes an entry from a file on disk, using FileChecksum;
 * WriteRangeResult stores the entries with the range's figures, and ReadRangeResult turns them
 * back into the same structure. Writer and reader must agree on the key names, which differ from
 * the field names ("distinct" is tUniquePepSQNum).
 */
#include "RangeResult.h"
#include "FilePtr.h"
#include "JsonFile.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

using nlohmann::json;

namespace {
const char *const RESULT_FORMAT = "peptideindex-range";
const int RESULT_VERSION = 1;
} // namespace

std::string RangeResultName(uint32_t k)
{
    return "range-" + std::to_string(k) + ".json";
}

std::string FileChecksum(const std::string &strPath)
{
    proteomics_sdk::CFilePtr fp = proteomics_sdk::OpenFilePtr(strPath, "rb");
    if (!fp)
        throw std::runtime_error("cannot read " + strPath + ": " + std::strerror(errno));
    // Read in pieces of 1 MiB, so memory use does not grow with the file and each length fits
    // zlib's uInt.
    std::vector<unsigned char> vcBuf(1 << 20);
    // With a null buffer zlib returns its starting value, 0, so an empty file gives
    // "crc32:00000000".
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t n = 0;
    while ((n = std::fread(vcBuf.data(), 1, vcBuf.size(), fp.get())) > 0)
        crc = crc32(crc, vcBuf.data(), static_cast<uInt>(n));
    // fread returns 0 at the end of the file and on an error alike. Without this test a read that
    // broke off would pass as the checksum of the whole file.
    if (std::ferror(fp.get()))
        throw std::runtime_error("cannot read " + strPath + ": " + std::strerror(errno));
    char sz[32];
    // Padded to eight digits, so 0x1a2b becomes "crc32:00001a2b" and checksums can be compared as
    // text.
    std::snprintf(sz, sizeof sz, "crc32:%08lx", static_cast<unsigned long>(crc));
    return sz;
}

CRangeFileEntry DescribeFile(const std::string &strDir, const std::string &strName)
{
    const std::string strPath = strDir + "/" + strName;
    struct stat st;
    if (stat(strPath.c_str(), &st) != 0)
        throw std::runtime_error("cannot read " + strPath + ": " + std::strerror(errno));
    // Size and checksum come from two separate looks at the file, so it must be completely written
    // and closed by now.
    return CRangeFileEntry{strName, static_cast<uint64_t>(st.st_size), FileChecksum(strPath)};
}

void WriteRangeResult(const std::string &strPath, const CRangeResult &r)
{
    json j;
    j["format"] = RESULT_FORMAT;
    j["version"] = RESULT_VERSION;
    j["k"] = r.k;
    j["plan_id"] = r.strPlanId;
    j["mass_lo"] = r.lfMassLo;
    j["mass_hi"] = r.lfMassHi;
    j["database_checksum"] = r.strDatabaseChecksum;
    j["peptides"] = r.stItem.tPepSQNum;
    j["distinct"] = r.stItem.tUniquePepSQNum;
    j["masses"] = r.stItem.tUniqueMassNum;
    j["min_mass_units"] = r.stItem.tMinMass;
    j["max_mass_units"] = r.stItem.tMaxMass;
    j["weightless"] = r.lWeightless;
    j["files"] = json::array();
    for (const CRangeFileEntry &f : r.vFiles)
        j["files"].push_back({{"name", f.strName}, {"size", f.lSize}, {"checksum", f.strChecksum}});
    WriteJsonFile(strPath, j.dump(2) + "\n");
}

CRangeResult ReadRangeResult(const std::string &strPath)
{
    const json j = ReadJsonFile(strPath, "range result");
    CRangeResult r;
    try {
        // Both are tested before the other fields, so a file of another kind is not reported as
        // lacking one of them.
        if (j.at("format").get<std::string>() != RESULT_FORMAT || j.at("version").get<int>() != RESULT_VERSION)
            throw std::runtime_error("not a range result of this program");
        r.k = j.at("k").get<uint32_t>();
        r.strPlanId = j.at("plan_id").get<std::string>();
        r.lfMassLo = j.at("mass_lo").get<double>();
        r.lfMassHi = j.at("mass_hi").get<double>();
        r.strDatabaseChecksum = j.at("database_checksum").get<std::string>();
        r.stItem.tPepSQNum = j.at("peptides").get<uint32_t>();
        r.stItem.tUniquePepSQNum = j.at("distinct").get<uint32_t>();
        r.stItem.tUniqueMassNum = j.at("masses").get<uint32_t>();
        r.stItem.tMinMass = j.at("min_mass_units").get<uint32_t>();
        r.stItem.tMaxMass = j.at("max_mass_units").get<uint32_t>();
        r.lWeightless = j.at("weightless").get<uint64_t>();
        for (const json &f : j.at("files")) {
            CRangeFileEntry e{f.at("name").get<std::string>(), f.at("size").get<uint64_t>(),
                              f.at("checksum").get<std::string>()};
            // Names are meant to be joined to the work folder's path, so "" and "sub/x" are
            // refused.
            if (e.strName.empty() || e.strName.find('/') != std::string::npos)
                throw std::runtime_error("a file name is empty or names a folder");
            r.vFiles.push_back(e);
        }
    } catch (const json::exception &e) {
        throw std::runtime_error("the range result " + strPath + " is damaged (" + e.what() + ")");
    } catch (const std::runtime_error &e) {
        throw std::runtime_error("the range result " + strPath + " is damaged: " + e.what());
    }
    return r;
}
