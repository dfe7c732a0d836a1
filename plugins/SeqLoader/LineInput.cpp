#include "LineInput.h"

#include <limits>

namespace proteomics_sdk {

LineRead ReadLine(std::istream &is, char *szBuf, std::size_t &tLen)
{
    szBuf[0] = '\0';
    tLen = 0;
    is.getline(szBuf, LINE_BUFFER_SIZE);
    const std::size_t tCount = static_cast<std::size_t>(is.gcount());
    if (is.fail()) {
        if (is.eof() || is.bad())
            return LineRead::None;
        is.clear();
        tLen = tCount;
        return LineRead::Piece;
    }
    // gcount includes the extracted line end, except for a last line without one.
    tLen = is.eof() ? tCount : tCount - 1;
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

} // namespace proteomics_sdk
