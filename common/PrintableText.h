#ifndef PROTEOMICS_SDK_PRINTABLETEXT_H
#define PROTEOMICS_SDK_PRINTABLETEXT_H

#include <cstdio>
#include <string>

namespace proteomics_sdk {

// Text from a file as a message may show it: bytes that are no printable
// ASCII become \xHH, so a binary file cannot garble the terminal.
inline std::string PrintableText(const std::string &str)
{
    std::string strOut;
    strOut.reserve(str.size());
    for (const char c : str) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            strOut += c;
            continue;
        }
        char sz[8];
        std::snprintf(sz, sizeof sz, u == '\\' ? "\\\\" : "\\x%02x", u);
        strOut += sz;
    }
    return strOut;
}

} // namespace proteomics_sdk

#endif
