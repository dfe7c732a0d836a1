#ifndef TOOLS_SEQUENCECHECKS_H
#define TOOLS_SEQUENCECHECKS_H

// Checks of a protein read from a database file before a program writes it
// on: a file cut in the middle of an entry, or bytes that are no text, would
// otherwise become a silently different protein.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "PrintableText.h"
#include "Protein.h"

namespace suitetools {

// The length an ID line declares in szUnit: " AA" for a Swiss-Prot entry
// ("HBA_HUMAN  Reviewed;  142 AA."), " BP" for an EMBL nucleotide one; 0 when
// it declares none.
inline std::size_t DeclaredLength(const std::string &strID, const char *szUnit = " AA")
{
    const std::size_t tAA = strID.rfind(szUnit);
    if (tAA == std::string::npos)
        return 0;
    std::size_t tStart = tAA;
    while (tStart > 0 && std::isdigit(static_cast<unsigned char>(strID[tStart - 1])))
        --tStart;
    return tStart == tAA ? 0 : std::strtoul(strID.c_str() + tStart, nullptr, 10);
}

// Throws std::runtime_error naming the entry: a control byte in the sequence,
// or (bDat) a sequence whose length differs from the one its ID line declares,
// or a nucleotide entry (its sequence lines carry position numbers too).
inline void CheckSequence(const proteomics_sdk::CProtein &pro, bool bDat, const std::string &strFile)
{
    const std::string strEntry = "entry " + PrintableText(pro.m_strAC) + " of " + strFile;
    if (bDat && DeclaredLength(pro.m_strID, " BP"))
        throw std::runtime_error(strFile + " is an EMBL nucleotide file, not a protein database: its entry " +
                                 PrintableText(pro.m_strAC) + " declares " +
                                 std::to_string(DeclaredLength(pro.m_strID, " BP")) +
                                 " base pairs on its ID line; use its protein translations (a Swiss-Prot DAT or "
                                 "FASTA file)");
    for (std::size_t i = 0; i < pro.m_strSQ.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(pro.m_strSQ[i]);
        if (c < 0x20 || c == 0x7F) {
            char sz[8];
            std::snprintf(sz, sizeof sz, "0x%02X", c);
            throw std::runtime_error(strEntry + ": control byte " + sz + " in its sequence at residue " +
                                     std::to_string(i + 1));
        }
    }
    const std::size_t tDeclared = bDat ? DeclaredLength(pro.m_strID) : 0;
    if (tDeclared && tDeclared != pro.m_strSQ.size())
        throw std::runtime_error(strEntry + ": its sequence has " + std::to_string(pro.m_strSQ.size()) +
                                 " residues, its ID line declares " + std::to_string(tDeclared) +
                                 " (is the file cut short or damaged?)");
}

} // namespace suitetools

#endif
