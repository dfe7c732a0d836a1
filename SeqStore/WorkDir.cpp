/*
 * Normalises a directory in an order that matters: blanks go before the last character is tested,
 * so "a\b  " gives "a/b/".
 */
#include <peptideindex/SeqStore/WorkDir.h>

namespace ProteinIndex {

std::string NormaliseWorkDir(const std::string &strWorkDir)
{
    std::string strDir = strWorkDir;
    for (char &c : strDir)
        if (c == '\\')
            c = '/';
    size_t tLast = strDir.find_last_not_of(" \t");
    if (tLast == std::string::npos)
        return "./";
    strDir.erase(tLast + 1);
    if (strDir.back() != '/')
        strDir += '/';
    return strDir;
}

} // namespace ProteinIndex
