#include <peptideindex/SeqStore/MemoryRandomReader.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/SeqStore/ResidueChecksum.h>
#include <peptideindex/SeqStore/WorkDir.h>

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

bool IsResidue(unsigned char c)
{
    return c >= 0x21 && c <= 0x7E;
}

// The first byte from p on that is not a residue byte, or pEnd; whole blocks
// at a time, as sequence lines and accessions are nearly all residue bytes.
const char *ResidueRunEnd(const char *p, const char *pEnd)
{
#ifdef __SSE2__
    const __m128i vLow = _mm_set1_epi8(0x21), vDel = _mm_set1_epi8(0x7F);
    for (; pEnd - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Signed compare: bytes from 0x80 up count as below 0x21.
        const unsigned uOther = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, vLow), _mm_cmpeq_epi8(v, vDel)));
        if (uOther)
            return p + __builtin_ctz(uOther);
    }
#else
    const uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    for (; pEnd - p >= 8; p += 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        // High bit of a byte set: below 0x21, or above 0x7E (0x7F reaches 0x80 by the + 1).
        if ((((x - ONES * 0x21) & ~x) | (x + ONES) | x) & HIGHS)
            break;
    }
#endif
    while (p < pEnd && IsResidue(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The first byte from p on that is not an uppercase residue letter, or pEnd:
// sequence lines are nearly all such bytes; the rest is handled one by one.
const char *LetterRunEnd(const char *p, const char *pEnd)
{
#ifdef __SSE2__
    const __m128i vBelow = _mm_set1_epi8('A' - 1), vAbove = _mm_set1_epi8('Z' + 1);
    for (; pEnd - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i vLetter = _mm_and_si128(_mm_cmpgt_epi8(v, vBelow), _mm_cmplt_epi8(v, vAbove));
        const unsigned uOther = ~unsigned(_mm_movemask_epi8(vLetter)) & 0xFFFFu;
        if (uOther)
            return p + __builtin_ctz(uOther);
    }
#else
    const uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    for (; pEnd - p >= 8; p += 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        // High bit of a byte set: below 'A', or above 'Z' (or 0x80 and up).
        if ((((x - ONES * 'A') & ~x) | (x + ONES * (127 - 'Z')) | x) & HIGHS)
            break;
    }
#endif
    while (p < pEnd && *p >= 'A' && *p <= 'Z')
        ++p;
    return p;
}

// The '\n' that ends the line, or pEnd.
const char *LineEnd(const char *p, const char *pEnd)
{
    const void *pEol = std::memchr(p, '\n', pEnd - p);
    return pEol ? static_cast<const char *>(pEol) : pEnd;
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
    // tExpectedSpace: the residue space's size if known (0 if not), which
    // lets the checksum be folded as the residues arrive.
    // tChunk: the bytes of the reading buffer (ChunkBuffer).
    CFastaParser(size_t tTextSize, size_t tChunk, size_t tExpectedSpace)
        : m_pLists(std::make_unique<CProteinLists>(tTextSize, tChunk)), m_vtProPos(m_pLists->vtProPos),
          m_strAC(m_pLists->strAC), m_vtACPos(m_pLists->vtACPos)
    {
        if (tExpectedSpace)
            m_optSum.emplace(tExpectedSpace);
        m_tExpectedSpace = tExpectedSpace;
        m_sqBuffer.Reserve(tTextSize + GAP_SIZE);
    }
    char *ChunkBuffer() { return m_pLists->ChunkBuffer(); }

    void Feed(const char *p, size_t n);
    // After the last piece: closes the residue space and checks its size.
    void Finish(size_t tMaxPos);
    // The residue space's checksum when it was folded while reading.
    std::optional<uint64_t> FoldedChecksum() const { return m_optChecksum; }

    CSQBuffer m_sqBuffer;
    std::unique_ptr<CProteinLists> m_pLists;

private:
    std::pmr::vector<size_t> &m_vtProPos;
    std::pmr::string &m_strAC;
    std::pmr::vector<size_t> &m_vtACPos;

    enum EState { LINE_START, ACCESSION, HEADER_REST, SEQUENCE };

    void _AppendGap()
    {
        std::memset(m_sqBuffer.Room(GAP_SIZE), '\0', GAP_SIZE);
        m_sqBuffer.Commit(GAP_SIZE);
        _Fold();
    }
    // Folds the bytes appended since the last call, a line at a time, while
    // they are in cache and the chain of multiplies can run beside the parse.
    void _Fold()
    {
        if (m_optSum)
            m_tFolded += m_optSum->Fold(m_sqBuffer.data() + m_tFolded, m_sqBuffer.size() - m_tFolded);
    }
    // Residues from p up to the line end, which it returns, or pEnd.
    const char *_AppendResidues(const char *p, const char *pEnd);
    // The rest of a header line: its end, or pEnd. Watches its carriage
    // returns, as a file whose lines end in CR alone is one long header line.
    const char *_SkipHeaderRest(const char *p, const char *pEnd);
    void _CheckAfterCR(char c);
    [[noreturn]] void _Throw(const char *szDetail, std::initializer_list<std::string> ilInfo = {}) const;

    // The protein being read, for failure texts.
    std::string _Protein() const
    {
        return m_vtACPos.empty() ? "" : "strProtein = " + std::string(std::string_view(m_strAC).substr(m_vtACPos.back()));
    }

    EState m_eState = LINE_START;
    size_t m_tLine = 0;
    size_t m_tBomSeen = 0;    // bytes of a UTF-8 byte-order mark matched at the start
    bool m_bBomDone = false;
    size_t m_tStopLine = 0;   // line of a '*' seen in the current protein, 0 for none
    bool m_bHeaderCR = false; // the last piece ended on a CR inside a header line
    bool m_bLoneCR = false;   // the current header line holds a CR followed by more text
    size_t m_tExpectedSpace = 0;
    std::optional<CResidueChecksum> m_optSum;
    size_t m_tFolded = 0;     // bytes of the residue space folded into m_optSum
    std::optional<uint64_t> m_optChecksum;
};

namespace {
const char *const CR_ONLY = "Lines end in a carriage return alone (CR, old Mac text): the file reads as one "
                            "header line! Convert its line ends to LF, e.g. tr '\\r' '\\n' < IN > OUT";
} // namespace

void CMemoryRandomReader::CFastaParser::Feed(const char *p, size_t n)
{
    const char *const pEnd = p + n;
    // A byte-order mark some editors put at the start of a text file.
    static const unsigned char acBom[3] = {0xEF, 0xBB, 0xBF};
    while (!m_bBomDone && p < pEnd) {
        if (static_cast<unsigned char>(*p) != acBom[m_tBomSeen]) {
            if (m_tBomSeen)
                _Throw("Invalid byte in a sequence line!", {"cByte = " + std::to_string(acBom[0])});
            m_bBomDone = true;
            break;
        }
        ++p;
        m_bBomDone = ++m_tBomSeen == 3;
    }
    while (p < pEnd) {
        switch (m_eState) {
        case LINE_START:
            ++m_tLine;
            if (*p == '>') {
                ++p;
                m_vtProPos.push_back(m_sqBuffer.size());
                _AppendGap();
                m_vtACPos.push_back(m_strAC.size());
                m_tStopLine = 0;
                m_eState = ACCESSION;
            } else {
                m_eState = SEQUENCE;
            }
            break;
        case ACCESSION: {
            // Accessions are nearly always printable: the block scan passes those
            // bytes, the loop finishes the accession whatever its bytes.
            const char *q = ResidueRunEnd(p, pEnd);
            while (q < pEnd && *q != ' ' && *q != '\t' && *q != '\r' && *q != '\n')
                ++q;
            m_strAC.append(p, q);
            p = q;
            if (q < pEnd)
                m_eState = HEADER_REST;
            break;
        }
        case HEADER_REST:
        case SEQUENCE:
            p = m_eState == SEQUENCE ? _AppendResidues(p, pEnd) : _SkipHeaderRest(p, pEnd);
            if (p < pEnd) {
                ++p; // the '\n'
                m_eState = LINE_START;
            }
            break;
        }
    }
}

const char *CMemoryRandomReader::CFastaParser::_AppendResidues(const char *p, const char *pEnd)
{
    char *const pOut0 = m_sqBuffer.Room(pEnd - p);
    char *pOut = pOut0;
    while (p < pEnd) {
        if (!m_vtProPos.empty() && !m_tStopLine) {
            const char *q = LetterRunEnd(p, pEnd);
            std::memcpy(pOut, p, q - p);
            pOut += q - p;
            p = q;
        }
        if (p == pEnd || *p == '\n')
            break;
        unsigned char c = static_cast<unsigned char>(*p++);
        if (IsBlank(c))
            continue;
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A'); // soft-masked residues are residues
        if (c >= 'A' && c <= 'Z') {
            if (m_vtProPos.empty())
                _Throw("Sequence text before the first header line!");
            if (m_tStopLine)
                _Throw("Stop mark '*' before the end of the sequence!",
                       {_Protein(), "tStopLine = " + std::to_string(m_tStopLine)});
            *pOut++ = static_cast<char>(c);
        } else if (c == '*' && !m_vtProPos.empty() && !m_tStopLine) {
            m_tStopLine = m_tLine; // the end of the protein, unless a residue follows
        } else if (!IsResidue(c)) {
            _Throw("Invalid byte in a sequence line!", {"cByte = " + std::to_string(c), _Protein()});
        } else {
            if (m_vtProPos.empty())
                _Throw("Sequence text before the first header line!");
            _Throw("Character that is no residue letter in a sequence line!",
                   {"cByte = " + std::to_string(c), _Protein()});
        }
    }
    m_sqBuffer.Commit(pOut - pOut0);
    _Fold();
    return p;
}

const char *CMemoryRandomReader::CFastaParser::_SkipHeaderRest(const char *p, const char *pEnd)
{
    const char *const q = LineEnd(p, pEnd);
    if (m_bHeaderCR && p < pEnd) {
        m_bHeaderCR = false;
        _CheckAfterCR(*p);
    }
    for (const char *r = p; (r = static_cast<const char *>(std::memchr(r, '\r', q - r))) != nullptr;) {
        if (++r == pEnd) {
            m_bHeaderCR = true;
            break;
        }
        _CheckAfterCR(*r);
    }
    if (q < pEnd)
        m_bLoneCR = false; // the line ended after all
    return q;
}

void CMemoryRandomReader::CFastaParser::_CheckAfterCR(char c)
{
    // A header is never followed on its own line by the next one.
    if (c == '>')
        _Throw(CR_ONLY);
    if (c != '\r' && c != '\n')
        m_bLoneCR = true;
}

void CMemoryRandomReader::CFastaParser::Finish(size_t tMaxPos)
{
    // Sequence after a CR, and the header line never ends: one protein of CR-only lines.
    if (m_eState == HEADER_REST && m_bLoneCR)
        _Throw(CR_ONLY);
    m_vtProPos.push_back(m_sqBuffer.size());
    m_vtACPos.push_back(m_strAC.size());
    _AppendGap();
    m_sqBuffer.Trim();
    if (m_optSum && m_sqBuffer.size() == m_tExpectedSpace)
        m_optChecksum = m_optSum->Finish(m_sqBuffer.data() + m_tFolded, m_sqBuffer.size() - m_tFolded);
    // Index records hold positions as u32; refuse rather than wrap.
    if (m_sqBuffer.size() - GAP_SIZE > tMaxPos) {
        CErrInfo err(CLASS_NAME, "_Parse", "Database too large: positions would pass the u32 limit!");
        err.Append("tResidueSpace = " + std::to_string(m_sqBuffer.size() - GAP_SIZE));
        err.Append("tMaxPos = " + std::to_string(tMaxPos));
        ThrowErr(err);
    }
}

void CMemoryRandomReader::CFastaParser::_Throw(const char *szDetail, std::initializer_list<std::string> ilInfo) const
{
    CErrInfo err(CLASS_NAME, "_Parse", szDetail);
    err.Append("tLine = " + std::to_string(m_tLine));
    for (const std::string &str : ilInfo)
        err.Append(str);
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
    const size_t tChunk = std::min(m_tChunkSize, std::max<size_t>(tLeft, 1));
    CFastaParser parser(tLeft, tChunk, _ExpectedResidueSpace());
    char *const pChunk = parser.ChunkBuffer();
    bool bDone = false;
    while (!bDone) {
        ssize_t n = 0;
        if (tLeft) {
            // Exactly the size found at the start, as one whole-file read would.
            n = file.Read(pChunk, std::min(m_tChunkSize, tLeft));
            if (n <= 0)
                ThrowCannotRead(strPath);
            tLeft -= static_cast<size_t>(n);
        }
        bDone = !tLeft;
        try {
            parser.Feed(pChunk, static_cast<size_t>(n));
            if (bDone)
                parser.Finish(m_tMaxPos);
        } catch (const std::runtime_error &e) {
            CErrInfo err(CLASS_NAME, "Open", "");
            err.Append("strPath = " + strPath);
            err.SetException(e);
            ThrowErr(err);
        }
    }
    _SetDBPath(std::move(strPath));
    m_sqBuffer.Swap(parser.m_sqBuffer);
    m_pLists = std::move(parser.m_pLists);
    _SetProteinPosList(m_pLists->vtProPos.data());
    _SetSQBuffer(m_sqBuffer.data(), m_sqBuffer.size());
    if (const std::optional<uint64_t> optChecksum = parser.FoldedChecksum())
        _SetChecksum(*optChecksum);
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
    return !m_pLists || m_pLists->vtProPos.empty() ? 0 : m_pLists->vtProPos.size() - 1;
}

size_t CMemoryRandomReader::GetProteinPos(size_t tProID) const
{
    _CheckProID("GetProteinPos", tProID);
    return m_pLists->vtProPos[tProID];
}

size_t CMemoryRandomReader::GetProteinSQPos(size_t tProID) const
{
    _CheckProID("GetProteinSQPos", tProID);
    return m_pLists->vtProPos[tProID] + GAP_SIZE;
}

size_t CMemoryRandomReader::GetProteinLen(size_t tProID) const
{
    _CheckProID("GetProteinLen", tProID);
    return m_pLists->vtProPos[tProID + 1] - m_pLists->vtProPos[tProID] - GAP_SIZE;
}

std::string CMemoryRandomReader::GetProteinAC(size_t tProID) const
{
    _CheckProID("GetProteinAC", tProID);
    const std::pmr::vector<size_t> &vtACPos = m_pLists->vtACPos;
    return std::string(m_pLists->strAC, vtACPos[tProID], vtACPos[tProID + 1] - vtACPos[tProID]);
}

void CMemoryRandomReader::ReadProteinSQ(std::string &strSQ, size_t tProID) const
{
    _CheckProID("ReadProteinSQ", tProID);
    strSQ.assign(m_sqBuffer.data() + m_pLists->vtProPos[tProID] + GAP_SIZE, GetProteinLen(tProID));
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
    ReadPepSQEX(strSQ, m_pLists->vtProPos[tProID] + GAP_SIZE + tOffset, cLen);
}

} // namespace ProteinIndex
