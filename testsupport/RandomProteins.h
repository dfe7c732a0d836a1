#ifndef SUITETEST_RANDOMPROTEINS_H
#define SUITETEST_RANDOMPROTEINS_H

// Random protein sequences for tests: each letter drawn from szLetters, so a
// small alphabet gives many shared and repeated peptides.

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace suitetest {

inline std::vector<std::string> RandomProteins(size_t tProteins, size_t tLen, const char *szLetters, std::mt19937 &rng)
{
    const size_t tLetters = std::strlen(szLetters);
    std::vector<std::string> vSQ(tProteins);
    for (std::string &strSQ : vSQ)
        for (size_t k = 0; k < tLen; ++k)
            strSQ += szLetters[rng() % tLetters];
    return vSQ;
}

} // namespace suitetest

#endif
