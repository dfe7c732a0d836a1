#include "DATReader.h"

#include <algorithm>
#include <vector>

#include "LineInput.h"
#include "PluginException.h"
#include "ResidueMass.h"

namespace proteomics_sdk {

namespace {

// Tagged and sequence lines carry their content from this column on.
constexpr std::size_t tContentPos = 5;

void DropLast(std::string &str)
{
    if (!str.empty())
        str.pop_back();
}

} // namespace

bool CDATReader::Open(const std::string &strFileName)
{
    Close();
    return OpenInputFile(m_ifFile, m_strFileName, strFileName);
}

void CDATReader::Close()
{
    CloseInputFile(m_ifFile, m_strFileName);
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
        if (ReadLineHead(m_ifFile, vBuf.data(), tLen) == LineRead::None || tLen == 0) {
            bEmpty = true;
            return;
        }
        bHaveSQ = _ReadTaggedLines(vBuf.data(), tLen, pro);
    });
    if (bEmpty)
        return CProtein();
    GuardPlugin("CDATReader", "ReadNextProtein_Step2", fnContext, [&] {
        _Condense(pro);
        if (bHaveSQ)
            pro.m_strSQ = _ReadSequence(vBuf.data());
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
        if (strCode == "ID")
            pro.m_strID = strLine.substr(tContentPos);
        else if (strCode == "AC")
            pro.m_strAC += strLine.substr(tContentPos) + "|";
        else if (strCode == "DE")
            pro.m_strDE += strLine.substr(tContentPos) + "|";
        else if (strCode == "OS")
            pro.m_strOS += strLine.substr(tContentPos) + "|";
        // Stop at the end of the file: an entry may be cut off before "SQ".
        if (m_ifFile.eof() || ReadLineHead(m_ifFile, szBuf, tLen) == LineRead::None)
            return false;
    }
}

void CDATReader::_Condense(CProtein &pro)
{
    DropLast(pro.m_strAC);
    DropLast(pro.m_strDE);
    DropLast(pro.m_strOS);

    const std::string strName = pro.m_strID.substr(0, pro.m_strID.find(' '));
    const std::string strFirstAC = pro.m_strAC.substr(0, pro.m_strAC.find(';'));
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

std::string CDATReader::_ReadSequence(char *szBuf)
{
    std::string strSQ;
    std::size_t tLen = 0;
    bool bLineStart = true;
    for (;;) {
        const int nNext = m_ifFile.peek();
        if (nNext == std::char_traits<char>::eof() || (bLineStart && nNext == '/'))
            break;
        const LineRead eRead = ReadLine(m_ifFile, szBuf, tLen);
        if (eRead == LineRead::None)
            break;
        const std::string strLine(szBuf, tLen);
        // Only a line's first piece carries the line-code columns.
        strSQ += bLineStart ? strLine.substr(tContentPos) : strLine;
        bLineStart = eRead == LineRead::Whole;
    }
    if (!m_ifFile.eof())
        ReadLineHead(m_ifFile, szBuf, tLen); // the closing "//" line
    strSQ.erase(std::remove(strSQ.begin(), strSQ.end(), ' '), strSQ.end());
    return strSQ;
}

void CDATReader::_SkipEntryRest(char *szBuf)
{
    std::size_t tLen = 0;
    while (ReadLineHead(m_ifFile, szBuf, tLen) != LineRead::None) {
        if (szBuf[0] == '/')
            return;
    }
}

CProtein CDATReader::ReadProteinByID(std::size_t tID)
{
    std::vector<char> vBuf(LINE_BUFFER_SIZE);
    m_ifFile.clear();
    m_ifFile.seekg(0, std::ios::beg);
    std::size_t tSeen = 0;
    std::size_t tLen = 0;
    while (tSeen < tID && ReadLineHead(m_ifFile, vBuf.data(), tLen) != LineRead::None) {
        if (tLen >= 2 && vBuf[0] == 'I' && vBuf[1] == 'D' && ++tSeen == tID)
            _SkipEntryRest(vBuf.data());
    }
    return ReadNextProtein();
}

} // namespace proteomics_sdk
