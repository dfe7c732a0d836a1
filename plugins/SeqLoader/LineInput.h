#ifndef PROTEOMICS_SDK_LINEINPUT_H
#define PROTEOMICS_SDK_LINEINPUT_H

#include <cstddef>
#include <fstream>
#include <istream>
#include <string>

namespace proteomics_sdk {

// Line buffer of the readers: one read takes at most LINE_BUFFER_SIZE - 1 characters.
constexpr std::size_t LINE_BUFFER_SIZE = 40960;

enum class LineRead {
    Whole, // up to the line end, or to the end of the file when the last line has none
    Piece, // the length limit was hit; the rest of the line is still unread
    None,  // nothing left to read
};

// Reads into szBuf (LINE_BUFFER_SIZE characters, NUL-terminated) and sets
// tLen. The line end, LF or CRLF, is not part of the line. After a Piece the
// stream is usable again, so the rest can be read as further pieces.
LineRead ReadLine(std::istream &is, char *szBuf, std::size_t &tLen);

// As ReadLine, but of an over-long line only the first piece is kept and the
// rest is skipped; never returns Piece.
LineRead ReadLineHead(std::istream &is, char *szBuf, std::size_t &tLen);

// Opens a database file for the readers: false for a folder or a file that
// cannot be opened. strFileName is set only on success.
bool OpenInputFile(std::ifstream &ifFile, std::string &strFileName, const std::string &strPath);
// Closes it (a no-op when closed) and forgets its name.
void CloseInputFile(std::ifstream &ifFile, std::string &strFileName);

} // namespace proteomics_sdk

#endif
