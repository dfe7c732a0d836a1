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

#include <peptideindex/common/PrintableText.h>
#include <peptideindex/plugins/common/Protein.h>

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

inline bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A byte as a message shows it: '>' or 0xC3.
inline std::string ByteText(unsigned char c)
{
    char sz[8];
    std::snprintf(sz, sizeof sz, c > 0x20 && c < 0x7F ? "'%c'" : "0x%02X", c);
    return sz;
}

// Throws std::runtime_error naming the entry: a control byte in the sequence;
// a '>', which the FASTA written could put at a line start and so split the
// protein there; or (bDat) any other byte but a letter, as the protein store
// reads only letters (and a '*' that ends the sequence), or a sequence whose
// length differs from the one its ID line declares, or a nucleotide entry
// (its sequence lines carry position numbers too).
inline void CheckSequence(const proteomics_sdk::CProtein &pro, bool bDat, const std::string &strFile)
{
    const std::string strEntry = "entry " + proteomics_sdk::PrintableText(pro.m_strAC) + " of " + strFile;
    if (bDat && DeclaredLength(pro.m_strID, " BP"))
        throw std::runtime_error(strFile + " is an EMBL nucleotide file, not a protein database: its entry " +
                                 proteomics_sdk::PrintableText(pro.m_strAC) + " declares " +
                                 std::to_string(DeclaredLength(pro.m_strID, " BP")) +
                                 " base pairs on its ID line; use its protein translations (a Swiss-Prot DAT or "
                                 "FASTA file)");
    const std::string &strSQ = pro.m_strSQ;
    for (std::size_t i = 0; i < strSQ.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(strSQ[i]);
        if (IsControlByte(c))
            throw std::runtime_error(strEntry + ": control byte " + ByteText(c) + " in its sequence at residue " +
                                     std::to_string(i + 1));
        const bool bLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool bStop = c == '*' && i + 1 == strSQ.size();
        if (c == '>' || (bDat && !bLetter && !bStop))
            throw std::runtime_error(strEntry + ": " + ByteText(c) + " in its sequence at residue " +
                                     std::to_string(i + 1) +
                                     " is no amino-acid letter; correct or remove the entry");
    }
    const std::size_t tDeclared = bDat ? DeclaredLength(pro.m_strID) : 0;
    if (tDeclared && tDeclared != strSQ.size())
        throw std::runtime_error(strEntry + ": its sequence has " + std::to_string(strSQ.size()) +
                                 " residues, its ID line declares " + std::to_string(tDeclared) +
                                 " (is the file cut short or damaged?)");
}

// Throws std::runtime_error naming the entry when the FASTA header written
// for a DAT entry would not give back its accession: a blank or control byte
// in the accession (it would end there), or a control byte in the
// description (a carriage return there breaks the header line).
inline void CheckDatHeader(const proteomics_sdk::CProtein &pro, const std::string &strFile)
{
    const std::string strEntry = "entry " + proteomics_sdk::PrintableText(pro.m_strAC) + " of " + strFile;
    for (const char ch : pro.m_strAC) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == ' ' || IsControlByte(c))
            throw std::runtime_error(strEntry + ": its accession holds " + (c == ' ' ? "a blank" : ByteText(c)) +
                                     ", which would cut it short in the FASTA file; correct its AC or ID line");
    }
    for (const char ch : pro.m_strDE) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsControlByte(c))
            throw std::runtime_error(strEntry + ": control byte " + ByteText(c) +
                                     " in its DE or OS lines; correct the entry");
    }
}

} // namespace suitetools

#endif
