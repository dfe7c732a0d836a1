#include <peptideindex/plugins/SeqLoader/DATReader.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <peptideindex/plugins/SeqLoader/LineInput.h>
#include <peptideindex/plugins/common/PluginException.h>
#include <peptideindex/common/PrintableText.h>
#include <peptideindex/plugins/SeqLoader/ResidueMass.h>

namespace proteomics_sdk {

namespace {

// Tagged and sequence lines carry their content from this column on.
constexpr std::size_t tContentPos = 5;

void DropLast(std::string &str)
{
    if (!str.empty())
        str.pop_back();
}

// The first word of str, ended by any of szEnds. Leading blanks are passed
// over: a name taken with its blank would be cut at it in a FASTA header.
std::string FirstWord(const std::string &str, const char *szEnds)
{
    const std::size_t tStart = std::min(str.find_first_not_of(' '), str.size());
    const std::size_t tEnd = str.find_first_of(szEnds, tStart);
    return str.substr(tStart, tEnd == std::string::npos ? std::string::npos : tEnd - tStart);
}

} // namespace

bool CDATReader::Open(const std::string &strFileName)
{
    Close();
    m_tLine = 0;
    return OpenInputFile(m_ifFile, m_strFileName, strFileName);
}

void CDATReader::Close()
{
    CloseInputFile(m_ifFile, m_strFileName);
}

LineRead CDATReader::_ReadLine(char *szBuf, std::size_t &tLen)
{
    const LineRead eRead = ReadLine(m_ifFile, szBuf, tLen);
    m_tLine += eRead == LineRead::Whole;
    return eRead;
}

LineRead CDATReader::_ReadLineHead(char *szBuf, std::size_t &tLen)
{
    const LineRead eRead = ReadLineHead(m_ifFile, szBuf, tLen);
    m_tLine += eRead == LineRead::Whole;
    return eRead;
}

std::string CDATReader::_Content(const std::string &strLine, const CProtein &pro) const
{
    // Without the column the library's bare out-of-range text would be all a person sees.
    if (strLine.size() < tContentPos)
        throw std::runtime_error("line " + std::to_string(m_tLine) + " of " + _Entry(pro) + " is shorter than the " +
                                 std::to_string(tContentPos) + " columns before its content");
    return strLine.substr(tContentPos);
}

std::string CDATReader::_Entry(const CProtein &pro) const
{
    const std::string strName = FirstWord(pro.m_strID, " ");
    return (strName.empty() ? "the entry" : "entry " + PrintableText(strName)) + " at line " + std::to_string(m_tEntryLine);
}

double CDATReader::massCalculate(const std::string &strSQ, int nMassType)
{
    return ResidueSequenceMass(strSQ, nMassType);
}

CProtein CDATReader::ReadNextProtein()
{
    CProtein pro;
    const auto fnContext = [&](CErrInfo &err) {
        err.Append("pro.m_strID: " + pro.m_strID);
        err.Append("pro.m_strAC: " + pro.m_strAC);
        err.Append("pro.m_strDE: " + pro.m_strDE);
        err.Append("pro.m_strOS: " + pro.m_strOS);
    };
    std::vector<char> vBuf;
    bool bEmpty = false;
    bool bHaveSQ = false;
    GuardPlugin("CDATReader", "ReadNextProtein", fnContext, [&] {
        vBuf.resize(LINE_BUFFER_SIZE);
        std::size_t tLen = 0;
        if (_ReadLineHead(vBuf.data(), tLen) == LineRead::None || tLen == 0) {
            bEmpty = true;
            return;
        }
        m_tEntryLine = m_tLine;
        bHaveSQ = _ReadTaggedLines(vBuf.data(), tLen, pro);
    });
    if (bEmpty)
        return CProtein();
    GuardPlugin("CDATReader", "ReadNextProtein_Step2", fnContext, [&] {
        _Condense(pro);
        if (bHaveSQ)
            pro.m_strSQ = _ReadSequence(vBuf.data(), pro);
    });
    return pro;
}

bool CDATReader::_ReadTaggedLines(char *szBuf, std::size_t tLen, CProtein &pro)
{
    for (;;) {
        const std::string strLine(szBuf, tLen);
        const std::string strCode = strLine.substr(0, 2);
        if (strCode == "SQ")
            return true;
        // Read on, and the next entry's lines would join this one. A stray
        // "//" before any line of an entry is passed over, as it always was.
        if (!strLine.empty() && strLine[0] == '/' && m_tLine == m_tEntryLine)
            ++m_tEntryLine;
        else if (!strLine.empty() && strLine[0] == '/')
            throw std::runtime_error(_Entry(pro) + " has no SQ line: its closing '//' at line " + std::to_string(m_tLine) +
                                     " comes before any sequence");
        if (strCode == "ID")
            pro.m_strID = _Content(strLine, pro);
        else if (strCode == "AC")
            pro.m_strAC += _Content(strLine, pro) + "|";
        else if (strCode == "DE")
            pro.m_strDE += _Content(strLine, pro) + "|";
        else if (strCode == "OS")
            pro.m_strOS += _Content(strLine, pro) + "|";
        // Stop at the end of the file: an entry may be cut off before "SQ".
        if (m_ifFile.eof() || _ReadLineHead(szBuf, tLen) == LineRead::None)
            return false;
    }
}

void CDATReader::_Condense(CProtein &pro)
{
    DropLast(pro.m_strAC);
    DropLast(pro.m_strDE);
    DropLast(pro.m_strOS);

    // Swiss-Prot ends every accession with ';'; an AC line without one ends
    // the first at a blank or at the line's end ('|' joins the lines).
    const std::string strName = FirstWord(pro.m_strID, " ");
    const std::string strFirstAC = FirstWord(pro.m_strAC, "; |");
    pro.m_strAC = strFirstAC + "|" + strName;

    // Bracketed alternative names go, with the blank or "|" before them;
    // otherwise only the closing full stop (or semicolon) of the text goes.
    const std::size_t tBracket = pro.m_strDE.find('(');
    if (tBracket != std::string::npos) {
        if (tBracket > 0)
            pro.m_strDE.erase(tBracket - 1);
    } else if (!pro.m_strDE.empty() && (pro.m_strDE.back() == '.' || pro.m_strDE.back() == ';')) {
        pro.m_strDE.pop_back();
    }

    pro.m_strDE += " - ";
    std::string strOS = pro.m_strOS;
    DropLast(strOS);
    pro.m_strDE += strOS;
}

std::string CDATReader::_ReadSequence(char *szBuf, const CProtein &pro)
{
    std::string strSQ;
    std::size_t tLen = 0;
    bool bLineStart = true;
    for (;;) {
        const int nNext = m_ifFile.peek();
        if (nNext == std::char_traits<char>::eof() || (bLineStart && nNext == '/'))
            break;
        const LineRead eRead = _ReadLine(szBuf, tLen);
        if (eRead == LineRead::None)
            break;
        const std::string strLine(szBuf, tLen);
        if (bLineStart && strLine.rfind("ID   ", 0) == 0)
            throw std::runtime_error(_Entry(pro) + " has no closing '//' line: line " + std::to_string(m_tLine) +
                                     " starts the next entry");
        // Only a line's first piece carries the line-code columns; an empty
        // line carries nothing.
        if (!bLineStart)
            strSQ += strLine;
        else if (!strLine.empty())
            strSQ += _Content(strLine, pro);
        bLineStart = eRead == LineRead::Whole;
    }
    // With or without a line end after its last line, a file that ends inside
    // an entry is refused alike: it may have been cut short.
    if (m_ifFile.peek() == std::char_traits<char>::eof())
        throw std::runtime_error(_Entry(pro) + " has no closing '//' line: the file ends at line " +
                                 std::to_string(m_tLine) + " inside it (is the file cut short?)");
    _ReadLineHead(szBuf, tLen); // the closing "//" line
    strSQ.erase(std::remove(strSQ.begin(), strSQ.end(), ' '), strSQ.end());
    return strSQ;
}

void CDATReader::_SkipEntryRest(char *szBuf)
{
    std::size_t tLen = 0;
    while (_ReadLineHead(szBuf, tLen) != LineRead::None) {
        if (szBuf[0] == '/')
            return;
    }
}

CProtein CDATReader::ReadProteinByID(std::size_t tID)
{
    std::vector<char> vBuf(LINE_BUFFER_SIZE);
    m_ifFile.clear();
    m_ifFile.seekg(0, std::ios::beg);
    m_tLine = 0;
    std::size_t tSeen = 0;
    std::size_t tLen = 0;
    while (tSeen < tID && _ReadLineHead(vBuf.data(), tLen) != LineRead::None) {
        if (tLen >= 2 && vBuf[0] == 'I' && vBuf[1] == 'D' && ++tSeen == tID)
            _SkipEntryRest(vBuf.data());
    }
    return ReadNextProtein();
}

} // namespace proteomics_sdk
