/*
 * Turns a FASTA text file into protein records, each starting at a line whose first character is
 * '>'. All reading goes through one stream, m_ifFile, and its position is the only record of how
 * far reading has come. ReadNextProtein carries on from that position, while the count and both
 * look-ups rewind first and leave the stream wherever they stop. Counting therefore ends at the
 * end of the file, and sequential reading can go on only after a look-up by position or a new
 * Open. The bodies run inside GuardPlugin, and some pass it a callback that adds the values read
 * so far to the error.
 */
#include <peptideindex/plugins/SeqLoader/FastaReader.h>

#include <iostream>
#include <vector>

#include <peptideindex/plugins/SeqLoader/LineInput.h>
#include <peptideindex/plugins/common/PluginException.h>
#include <peptideindex/plugins/SeqLoader/ResidueMass.h>

namespace proteomics_sdk {

namespace {

constexpr std::size_t tMaxACLen = 100;
constexpr std::size_t tMaxDELen = 40960;

// Splits a header line at its first blank. The accession starts after the
// leading character, so an empty line throws std::out_of_range.
void CutHeader(const std::string &strHeader, std::string &strAC, std::string &strDE)
{
    // A lone ">" is long enough for substr(1) and gives an empty accession and description.
    const std::string strText = strHeader.substr(1);
    const std::size_t tBlank = strText.find(' ');
    // The length limit does not move the split: 150 letters followed by " tail" give the first 100
    // letters as accession and "tail" as description, and letters 101 to 150 are dropped.
    strAC = strText.substr(0, tBlank).substr(0, tMaxACLen);
    strDE = tBlank == std::string::npos ? std::string() : strText.substr(tBlank + 1, tMaxDELen);
}

} // namespace

bool CFastaReader::Open(const std::string &strFileName)
{
    return GuardPlugin("CFastaReader", "Open", [&] {
        // Opening a stream that is already open fails, so a reused reader is closed first. A
        // failed Open thus leaves the reader closed, not on its former file.
        Close();
        return OpenInputFile(m_ifFile, m_strFileName, strFileName);
    });
}

void CFastaReader::Close()
{
    GuardPlugin("CFastaReader", "Close", [&] {
        CloseInputFile(m_ifFile, m_strFileName);
    });
}

void CFastaReader::_Rewind()
{
    // A read past the end leaves failbit set, and seekg does nothing while it is set, so the state
    // is cleared before seeking.
    m_ifFile.clear();
    m_ifFile.seekg(0, std::ios::beg);
}

std::size_t CFastaReader::TotalProNumInFile()
{
    return GuardPlugin("CFastaReader", "TotalProNumInFile", [&]() -> std::size_t {
        if (!m_ifFile.is_open())
            return 0;
        std::vector<char> vBuf(LINE_BUFFER_SIZE);
        _Rewind();
        std::size_t tCount = 0;
        std::size_t tLen = 0;
        // ReadLineHead skips the rest of an over-long line, so a '>' deep inside such a line is
        // not counted as an entry.
        while (ReadLineHead(m_ifFile, vBuf.data(), tLen) != LineRead::None) {
            if (vBuf[0] == '>')
                ++tCount;
        }
        return tCount;
    });
}

// Expects the stream just behind a header line. The next character is peeked, not taken, so the
// following header stays for the next read. Peeking at the end of the file also sets eofbit, which
// makes IsEnd() true right after the last entry.
std::string CFastaReader::_ReadEntrySQ(char *szBuf)
{
    std::string strSQ;
    return GuardPlugin(
        "CFastaReader", "_ReadEntrySQ",
        [&](CErrInfo &err) {
            err.Append("strSQ: " + strSQ);
            err.Append(std::string("InputStr: ") + szBuf);
        },
        [&] {
            std::size_t tLen = 0;
            bool bLineStart = true;
            for (;;) {
                const int nNext = m_ifFile.peek();
                // Only a line can start the next entry, never the rest of an over-long line.
                if (nNext == std::char_traits<char>::eof() || (bLineStart && nNext == '>'))
                    break;
                // Pieces of an over-long line are all taken.
                const LineRead eRead = ReadLine(m_ifFile, szBuf, tLen);
                if (eRead == LineRead::None)
                    break;
                strSQ.append(szBuf, tLen);
                // A line of 100000 letters arrives as 40959, 40959 and 18082. Only after the last
                // of these may a '>' start a new entry.
                bLineStart = eRead == LineRead::Whole;
            }
            return strSQ;
        });
}

CProtein CFastaReader::ReadNextProtein()
{
    std::string strAC, strDE, strSQ;
    return GuardPlugin(
        "CFastaReader", "ReadNextProtein",
        [&](CErrInfo &err) {
            err.Append("strAC: " + strAC);
            err.Append("strDE: " + strDE);
            err.Append("strSQ: " + strSQ);
        },
        [&] {
            std::vector<char> vBuf(LINE_BUFFER_SIZE);
            std::size_t tLen = 0;
            // At the end of the file tLen is 0, so the message below is printed and CutHeader then
            // throws. A non-empty line without '>' only prints the message and loses its first
            // character.
            ReadLineHead(m_ifFile, vBuf.data(), tLen);
            const std::string strHeader(vBuf.data(), tLen);
            if (strHeader.empty() || strHeader[0] != '>')
                std::cout << "Read One Protein Entry procedure is error! strlen == 0 or first char != >!" << std::endl;
            CutHeader(strHeader, strAC, strDE);
            strSQ = _ReadEntrySQ(vBuf.data());
            CProtein pro;
            pro.m_strAC = strAC;
            pro.m_strDE = strDE;
            pro.m_strSQ = strSQ;
            return pro;
        });
}

// Positions count from 0: tID headers are passed, then the next entry is read. A position past the
// last entry fails in ReadNextProtein.
CProtein CFastaReader::ReadProteinByID(std::size_t tID)
{
    return GuardPlugin("CFastaReader", "ReadProteinByID", [&] {
        std::vector<char> vBuf(LINE_BUFFER_SIZE);
        _Rewind();
        std::size_t tSeen = 0;
        std::size_t tLen = 0;
        while (tSeen < tID && ReadLineHead(m_ifFile, vBuf.data(), tLen) != LineRead::None) {
            // The last skipped entry needs its sequence consumed too, or ReadNextProtein would
            // take a sequence line for a header. For tID 2 this happens at the second header and
            // leaves the stream at the third.
            if (vBuf[0] == '>' && ++tSeen == tID)
                _ReadEntrySQ(vBuf.data());
        }
        return ReadNextProtein();
    });
}

// Compares with the accession as CutHeader shortens it, so one of more than 100 characters never
// matches. Of duplicates, the first in the file wins.
CProtein CFastaReader::ReadProteinByProAC(const std::string &strAC)
{
    return GuardPlugin("CFastaReader", "ReadProteinByProAC", [&] {
        std::vector<char> vBuf(LINE_BUFFER_SIZE);
        _Rewind();
        std::string strHeader, strHeaderAC, strHeaderDE;
        std::size_t tLen = 0;
        // The comparison comes before the read, so after a match no further line is taken and the
        // stream stands where _ReadEntrySQ needs it.
        while (strHeaderAC != strAC && ReadLineHead(m_ifFile, vBuf.data(), tLen) != LineRead::None) {
            if (vBuf[0] == '>') {
                strHeader.assign(vBuf.data(), tLen);
                CutHeader(strHeader, strHeaderAC, strHeaderDE);
            }
        }
        CProtein pro;
        if (strHeaderAC != strAC)
            return pro;
        // An empty accession matches before any header is read and cannot be cut.
        CutHeader(strHeader, strHeaderAC, strHeaderDE);
        pro.m_strAC = strHeaderAC;
        pro.m_strDE = strHeaderDE;
        pro.m_strSQ = _ReadEntrySQ(vBuf.data());
        return pro;
    });
}

double CFastaReader::massCalculate(const std::string &strSQ, int nMassType)
{
    return GuardPlugin(
        "CFastaReader", "massCalculate", [&](CErrInfo &err) { err.Append("proteinSQ:" + strSQ); },
        [&] { return ResidueSequenceMass(strSQ, nMassType); });
}

} // namespace proteomics_sdk
