#include "MemoryRandomReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrInfo.h"
#include "WorkDir.h"

namespace ProteinIndex {

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ThrowErr;

namespace {

const char *const CLASS_NAME = "CMemoryRandomReader";

// Large enough that system calls cost little, small enough to stay in cache.
const size_t DEFAULT_CHUNK_SIZE = size_t(128) << 10;

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// True when every byte is a residue byte (0x21 to 0x7E), eight at a time:
// the common sequence line then needs no per-byte branch.
bool AllResidueBytes(const char *p, size_t n)
{
    const uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    uint64_t tBad = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        // High bit of a byte set: below 0x21, or above 0x7E (0x7F reaches 0x80 by the + 1).
        tBad |= ((x - ONES * 0x21) & ~x) | (x + ONES) | x;
    }
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        tBad |= (c < 0x21 || c > 0x7E) ? HIGHS : 0;
    }
    return !(tBad & HIGHS);
}

bool IsRegularFile(const std::string &strPath)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(strPath, ec);
}

// A read-only file descriptor, closed when it goes out of scope.
class CFile {
public:
    explicit CFile(const std::string &strPath) : m_fd(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC)) {}
    CFile(const CFile &) = delete;
    CFile &operator=(const CFile &) = delete;
    ~CFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool IsOpen() const { return m_fd >= 0; }
    bool Size(size_t &tSize) const
    {
        struct stat st;
        if (::fstat(m_fd, &st) != 0)
            return false;
        tSize = static_cast<size_t>(st.st_size);
        return true;
    }
    // Bytes read, 0 at the end of the file, -1 on an error.
    ssize_t Read(char *p, size_t n) const
    {
        ssize_t r;
        do
            r = ::read(m_fd, p, n);
        while (r < 0 && errno == EINTR);
        return r;
    }

private:
    int m_fd;
};

[[noreturn]] void ThrowCannotRead(const std::string &strPath)
{
    CErrInfo err(CLASS_NAME, "Open", "Cannot read the protein database!");
    err.Append("strPath = " + strPath);
    ThrowErr(err);
}

} // namespace

// Parses FASTA text as it arrives, in pieces cut anywhere, straight into the
// residue buffer; a line split across pieces resumes from m_eState.
class CMemoryRandomReader::CFastaParser {
public:
    explicit CFastaParser(size_t tTextSize) { sqBuffer.Reserve(tTextSize + GAP_SIZE); }

    void Feed(const char *p, size_t n);
    // After the last piece: closes the residue space and checks its size.
    void Finish(size_t tMaxPos);

    CSQBuffer sqBuffer;
    std::vector<size_t> vtProPos;
    std::string strAC;
    std::vector<size_t> vtACPos;

private:
    enum EState { LINE_START, ACCESSION, HEADER_REST, SEQUENCE };

    void _AppendGap()
    {
        std::memset(sqBuffer.Room(GAP_SIZE), '\0', GAP_SIZE);
        sqBuffer.Commit(GAP_SIZE);
    }
    void _AppendResidues(const char *p, const char *pEnd);
    [[noreturn]] void _Throw(const char *szDetail, const std::string &strInfo = "") const;

    EState m_eState = LINE_START;
    size_t m_tLine = 0;
};

void CMemoryRandomReader::CFastaParser::Feed(const char *p, size_t n)
{
    const char *const pEnd = p + n;
    while (p < pEnd) {
        switch (m_eState) {
        case LINE_START:
            ++m_tLine;
            if (*p == '>') {
                ++p;
                vtProPos.push_back(sqBuffer.size());
                _AppendGap();
                vtACPos.push_back(strAC.size());
                m_eState = ACCESSION;
            } else {
                m_eState = SEQUENCE;
            }
            break;
        case ACCESSION: {
            const char *q = p;
            while (q < pEnd && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n')
                ++q;
            strAC.append(p, q);
            p = q;
            if (q < pEnd)
                m_eState = HEADER_REST;
            break;
        }
        case HEADER_REST:
        case SEQUENCE: {
            const char *pEol = static_cast<const char *>(std::memchr(p, '\n', pEnd - p));
            if (m_eState == SEQUENCE)
                _AppendResidues(p, pEol ? pEol : pEnd);
            if (pEol) {
                p = pEol + 1;
                m_eState = LINE_START;
            } else {
                p = pEnd;
            }
            break;
        }
        }
    }
}

void CMemoryRandomReader::CFastaParser::_AppendResidues(const char *p, const char *pEnd)
{
    const size_t n = pEnd - p;
    char *pOut = sqBuffer.Room(n);
    // Fast path: residues only, but for the '\r' of a CRLF line end.
    const size_t tPlain = n && pEnd[-1] == '\r' ? n - 1 : n;
    if (!vtProPos.empty() && AllResidueBytes(p, tPlain)) {
        std::memcpy(pOut, p, tPlain);
        sqBuffer.Commit(tPlain);
        return;
    }
    size_t tOut = 0;
    for (; p < pEnd; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (IsBlank(c))
            continue;
        if (c < 0x21 || c > 0x7E)
            _Throw("Invalid byte in a sequence line!", "cByte = " + std::to_string(c));
        if (vtProPos.empty())
            _Throw("Sequence text before the first header line!");
        pOut[tOut++] = static_cast<char>(c);
    }
    sqBuffer.Commit(tOut);
}

void CMemoryRandomReader::CFastaParser::Finish(size_t tMaxPos)
{
    vtProPos.push_back(sqBuffer.size());
    vtACPos.push_back(strAC.size());
    _AppendGap();
    sqBuffer.Trim();
    // Index records hold positions as u32; refuse rather than wrap.
    if (sqBuffer.size() - GAP_SIZE > tMaxPos) {
        CErrInfo err(CLASS_NAME, "_Parse", "Database too large: positions would pass the u32 limit!");
        err.Append("tResidueSpace = " + std::to_string(sqBuffer.size() - GAP_SIZE));
        err.Append("tMaxPos = " + std::to_string(tMaxPos));
        ThrowErr(err);
    }
}

void CMemoryRandomReader::CFastaParser::_Throw(const char *szDetail, const std::string &strInfo) const
{
    CErrInfo err(CLASS_NAME, "_Parse", szDetail);
    err.Append("tLine = " + std::to_string(m_tLine));
    err.Append(strInfo);
    ThrowErr(err);
}

CMemoryRandomReader::CMemoryRandomReader(size_t tMaxPos) : m_tMaxPos(tMaxPos), m_tChunkSize(DEFAULT_CHUNK_SIZE) {}

void CMemoryRandomReader::Open(const std::string &strWorkDir, const std::string &strDBName)
{
    std::string strPath = _ResolvePath(strWorkDir, strDBName);
    CFile file(strPath);
    size_t tLeft = 0;
    if (!file.IsOpen() || !file.Size(tLeft))
        ThrowCannotRead(strPath);

    // Parse into a new store so a failed Open leaves the previous database intact.
    CFastaParser parser(tLeft);
    std::unique_ptr<char[]> pChunk(new char[std::min(m_tChunkSize, std::max<size_t>(tLeft, 1))]);
    bool bDone = false;
    while (!bDone) {
        ssize_t n = 0;
        if (tLeft) {
            // Exactly the size found at the start, as one whole-file read would.
            n = file.Read(pChunk.get(), std::min(m_tChunkSize, tLeft));
            if (n <= 0)
                ThrowCannotRead(strPath);
            tLeft -= static_cast<size_t>(n);
        }
        bDone = !tLeft;
        try {
            parser.Feed(pChunk.get(), static_cast<size_t>(n));
            if (bDone)
                parser.Finish(m_tMaxPos);
        } catch (const std::runtime_error &e) {
            CErrInfo err(CLASS_NAME, "Open", "");
            err.Append("strPath = " + strPath);
            err.SetException(e);
            ThrowErr(err);
        }
    }
    m_strDBPath = std::move(strPath);
    m_sqBuffer.Swap(parser.sqBuffer);
    m_vtProPos = std::move(parser.vtProPos);
    m_strAC = std::move(parser.strAC);
    m_vtACPos = std::move(parser.vtACPos);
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
    return m_strAC.substr(m_vtACPos[tProID], m_vtACPos[tProID + 1] - m_vtACPos[tProID]);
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
