#include "MemoryRandomReader.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ErrInfo.h"
#include "WorkDir.h"

namespace ProteinIndex {

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ThrowErr;

namespace {

const char *const CLASS_NAME = "CMemoryRandomReader";

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsRegularFile(const std::string &strPath)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(strPath, ec);
}

} // namespace

CMemoryRandomReader::CMemoryRandomReader(size_t tMaxPos) : m_tMaxPos(tMaxPos) {}

void CMemoryRandomReader::Open(const std::string &strWorkDir, const std::string &strDBName)
{
    std::string strPath = _ResolvePath(strWorkDir, strDBName);
    std::string strText = _ReadFile(strPath);

    // Parse into locals so a failed Open leaves the previous database intact.
    std::string strSQ;
    std::vector<size_t> vtProPos;
    std::vector<std::string> vstrAC;
    try {
        _Parse(strText, strSQ, vtProPos, vstrAC);
    } catch (const std::runtime_error &e) {
        CErrInfo err(CLASS_NAME, "Open", "");
        err.Append("strPath = " + strPath);
        err.SetException(e);
        ThrowErr(err);
    }
    m_strDBPath = std::move(strPath);
    m_sqBuffer.Assign(strSQ);
    m_vtProPos = std::move(vtProPos);
    m_vstrAC = std::move(vstrAC);
    _SetSQBuffer(m_sqBuffer.data(), m_sqBuffer.size());
}

std::string CMemoryRandomReader::_ResolvePath(const std::string &strWorkDir, const std::string &strDBName) const
{
    const std::string strBase = NormaliseWorkDir(strWorkDir) + strDBName;
    const char *const aszSuffix[] = {"", ".fasta", ".fa"};
    CErrInfo err(CLASS_NAME, "Open", "Cannot find the protein database!");
    for (const char *szSuffix : aszSuffix) {
        std::string strPath = strBase + szSuffix;
        if (!strDBName.empty() && IsRegularFile(strPath))
            return strPath;
        err.Append("strPath = " + strPath);
    }
    ThrowErr(err);
}

std::string CMemoryRandomReader::_ReadFile(const std::string &strPath)
{
    std::unique_ptr<FILE, int (*)(FILE *)> fp(std::fopen(strPath.c_str(), "rb"), &std::fclose);
    std::string strText;
    bool bOk = fp != nullptr;
    if (bOk) {
        std::error_code ec;
        auto tSize = std::filesystem::file_size(strPath, ec);
        bOk = !ec;
        if (bOk) {
            strText.resize(tSize);
            bOk = std::fread(strText.data(), 1, tSize, fp.get()) == tSize;
        }
    }
    if (!bOk) {
        CErrInfo err(CLASS_NAME, "Open", "Cannot read the protein database!");
        err.Append("strPath = " + strPath);
        ThrowErr(err);
    }
    return strText;
}

void CMemoryRandomReader::_Parse(const std::string &strText, std::string &strSQ, std::vector<size_t> &vtProPos,
                                 std::vector<std::string> &vstrAC) const
{
    strSQ.reserve(strText.size() + GAP_SIZE);
    const char *p = strText.data();
    const char *const pEnd = p + strText.size();
    size_t tLine = 0;
    while (p < pEnd) {
        ++tLine;
        const char *pEol = static_cast<const char *>(std::memchr(p, '\n', pEnd - p));
        if (!pEol)
            pEol = pEnd;
        if (*p == '>') {
            const char *pAC = p + 1;
            const char *q = pAC;
            while (q < pEol && *q != ' ' && *q != '\t' && *q != '\r')
                ++q;
            vtProPos.push_back(strSQ.size());
            strSQ.append(GAP_SIZE, '\0');
            vstrAC.emplace_back(pAC, q);
        } else {
            for (const char *q = p; q < pEol; ++q) {
                unsigned char c = static_cast<unsigned char>(*q);
                if (IsBlank(c))
                    continue;
                if (c < 0x21 || c > 0x7E) {
                    CErrInfo err(CLASS_NAME, "_Parse", "Invalid byte in a sequence line!");
                    err.Append("tLine = " + std::to_string(tLine));
                    err.Append("cByte = " + std::to_string(c));
                    ThrowErr(err);
                }
                if (vtProPos.empty()) {
                    CErrInfo err(CLASS_NAME, "_Parse", "Sequence text before the first header line!");
                    err.Append("tLine = " + std::to_string(tLine));
                    ThrowErr(err);
                }
                strSQ.push_back(static_cast<char>(c));
            }
        }
        p = pEol + 1;
    }
    vtProPos.push_back(strSQ.size());
    strSQ.append(GAP_SIZE, '\0');
    // Index records hold positions as u32; refuse rather than wrap.
    if (strSQ.size() - GAP_SIZE > m_tMaxPos) {
        CErrInfo err(CLASS_NAME, "_Parse", "Database too large: positions would pass the u32 limit!");
        err.Append("tResidueSpace = " + std::to_string(strSQ.size() - GAP_SIZE));
        err.Append("tMaxPos = " + std::to_string(m_tMaxPos));
        ThrowErr(err);
    }
}

void CMemoryRandomReader::_CheckProID(const char *szMethod, size_t tProID) const
{
    if (tProID < GetProteinNum())
        return;
    CErrInfo err(CLASS_NAME, szMethod, "Protein number out of range!");
    err.Append("tProID = " + std::to_string(tProID));
    err.Append("tProNum = " + std::to_string(GetProteinNum()));
    ThrowErr(err);
}

size_t CMemoryRandomReader::GetProteinNum() const
{
    return m_vtProPos.empty() ? 0 : m_vtProPos.size() - 1;
}

size_t CMemoryRandomReader::GetProteinPos(size_t tProID) const
{
    _CheckProID("GetProteinPos", tProID);
    return m_vtProPos[tProID];
}

size_t CMemoryRandomReader::GetProteinSQPos(size_t tProID) const
{
    _CheckProID("GetProteinSQPos", tProID);
    return m_vtProPos[tProID] + GAP_SIZE;
}

size_t CMemoryRandomReader::GetProteinLen(size_t tProID) const
{
    _CheckProID("GetProteinLen", tProID);
    return m_vtProPos[tProID + 1] - m_vtProPos[tProID] - GAP_SIZE;
}

std::string CMemoryRandomReader::GetProteinAC(size_t tProID) const
{
    _CheckProID("GetProteinAC", tProID);
    return m_vstrAC[tProID];
}

void CMemoryRandomReader::ReadProteinSQ(std::string &strSQ, size_t tProID) const
{
    _CheckProID("ReadProteinSQ", tProID);
    strSQ.assign(m_sqBuffer.data() + m_vtProPos[tProID] + GAP_SIZE, GetProteinLen(tProID));
}

void CMemoryRandomReader::ReadPepSQ(std::string &strSQ, size_t tPos, unsigned char cLen) const
{
    std::string_view sv = PeekPepSQ(tPos, cLen);
    strSQ.assign(sv.data(), sv.size());
}

void CMemoryRandomReader::ReadPepSQEX(std::string &strSQ, size_t tPos, unsigned char cLen) const
{
    std::string_view sv = PeekPepSQ(tPos, cLen);
    // Any valid position lies after a gap and before the final gap, so both neighbours exist.
    if (cLen == 0 && (tPos < GAP_SIZE || tPos + 1 > m_sqBuffer.size()))
        _ThrowBadRange("ReadPepSQEX", tPos, cLen);
    char cPrev = m_sqBuffer[tPos - 1];
    char cNext = m_sqBuffer[tPos + cLen];
    strSQ.clear();
    strSQ += cPrev ? cPrev : '-';
    strSQ += '.';
    strSQ.append(sv.data(), sv.size());
    strSQ += '.';
    strSQ += cNext ? cNext : '-';
}

void CMemoryRandomReader::ReadProteinPepSQEX(std::string &strSQ, size_t tProID, size_t tOffset,
                                             unsigned char cLen) const
{
    _CheckProID("ReadProteinPepSQEX", tProID);
    size_t tProLen = GetProteinLen(tProID);
    if (tOffset > tProLen || cLen > tProLen - tOffset)
        _ThrowBadRange("ReadProteinPepSQEX", tOffset, cLen);
    ReadPepSQEX(strSQ, m_vtProPos[tProID] + GAP_SIZE + tOffset, cLen);
}

} // namespace ProteinIndex
