/*
 * Reads lines of any length through a fixed buffer by telling apart the reasons getline can stop,
 * and opens and closes the readers' file streams.
 */
#include <peptideindex/plugins/SeqLoader/LineInput.h>

#include <filesystem>

#include <limits>

namespace proteomics_sdk {

LineRead ReadLine(std::istream &is, char *szBuf, std::size_t &tLen)
{
    szBuf[0] = '\0';
    tLen = 0;
    is.getline(szBuf, LINE_BUFFER_SIZE);
    const std::size_t tCount = static_cast<std::size_t>(is.gcount());
    // getline sets failbit both for a full buffer and when nothing was left; eofbit or badbit
    // marks the second. For a full buffer the state must be cleared, or the next read would fail
    // at once.
    if (is.fail()) {
        if (is.eof() || is.bad())
            return LineRead::None;
        is.clear();
        tLen = tCount;
        return LineRead::Piece;
    }
    // gcount includes the extracted line end, except for a last line without one.
    tLen = is.eof() ? tCount : tCount - 1;
    // "AB\r\n" has a gcount of 4, so tLen is 3 here and 2 once the CR is gone.
    if (tLen > 0 && szBuf[tLen - 1] == '\r')
        szBuf[--tLen] = '\0';
    return LineRead::Whole;
}

LineRead ReadLineHead(std::istream &is, char *szBuf, std::size_t &tLen)
{
    LineRead eRead = ReadLine(is, szBuf, tLen);
    if (eRead != LineRead::Piece)
        return eRead;
    is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return LineRead::Whole;
}

bool OpenInputFile(std::ifstream &ifFile, std::string &strFileName, const std::string &strPath)
{
    // On Linux a folder can be opened as a read stream and fails only when read, so is_open()
    // would not catch it.
    if (std::filesystem::is_directory(strPath))
        return false;
    ifFile.open(strPath, std::ios::in);
    if (!ifFile.is_open())
        return false;
    strFileName = strPath;
    return true;
}

void CloseInputFile(std::ifstream &ifFile, std::string &strFileName)
{
    if (ifFile.is_open()) {
        ifFile.clear();
        ifFile.close();
    }
    strFileName.clear();
}

} // namespace proteomics_sdk
