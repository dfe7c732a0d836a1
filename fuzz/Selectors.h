#ifndef FUZZ_SELECTORS_H
#define FUZZ_SELECTORS_H

// The first input byte of the index-file targets says which file of the
// fixture index the rest of the input replaces. Shared with the seed
// generator so seeds and targets agree.

#include <peptideindex/format/IndexFileNames.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzz {

const std::string SEED_STEM = "tiny.Trypsin.mono.";
const std::string SEED_META = SEED_STEM + "meta";

// Dat files of the index in strDir (numbered from 0 without gaps).
inline size_t DatFiles(const std::string &strDir)
{
    size_t n = 0;
    while (std::filesystem::exists(strDir + PeptideIndex::PrefixedRangeFileName(SEED_STEM, n, PeptideIndex::ERangeFile::PepEx)) ||
           std::filesystem::exists(strDir + PeptideIndex::PrefixedRangeFileName(SEED_STEM, n, PeptideIndex::ERangeFile::Pep)))
        ++n;
    return n;
}

enum class EFile { Meta = 0, Records = 1, Lists = 2 };

// Peptide readers. Bits 0-1: file (3 is the meta file again, the richest);
// bit 2: the peptide-only index (which has no lists: records instead);
// bit 3: sequences in extended form; bits 4-7: dat number, modulo the dat files.
struct CPepSelector {
    EFile eFile = EFile::Meta;
    bool bPeptideOnly = false;
    bool bSQEX = false;
    size_t tDat = 0;

    static CPepSelector Decode(uint8_t c, size_t tExDats, size_t tPepDats)
    {
        CPepSelector sel;
        const int nFile = c & 3;
        sel.bPeptideOnly = (c >> 2) & 1;
        sel.eFile = nFile == 3 ? EFile::Meta : static_cast<EFile>(nFile);
        if (sel.bPeptideOnly && sel.eFile == EFile::Lists)
            sel.eFile = EFile::Records;
        sel.bSQEX = (c >> 3) & 1;
        const size_t tDats = sel.bPeptideOnly ? tPepDats : tExDats;
        sel.tDat = tDats ? (c >> 4) % tDats : 0;
        return sel;
    }
    uint8_t Encode() const
    {
        return static_cast<uint8_t>(static_cast<int>(eFile) | (bPeptideOnly << 2) | (bSQEX << 3) | (tDat << 4));
    }
    std::string FileName() const
    {
        if (eFile == EFile::Meta)
            return SEED_META;
        using PeptideIndex::ERangeFile;
        const ERangeFile eKind = eFile == EFile::Lists ? ERangeFile::Pep2Pro : PeptideIndex::RecordsFile(!bPeptideOnly);
        return PeptideIndex::PrefixedRangeFileName(SEED_STEM, tDat, eKind);
    }
};

// Mass-to-peptide readers. Bit 0: the ".mass2pep.dat" file instead of the
// ".mass2pep.idx"; bits 4-7: dat number, modulo the dat files.
struct CMass2PepSelector {
    bool bDat = false;
    size_t tDat = 0;

    static CMass2PepSelector Decode(uint8_t c, size_t tDats)
    {
        CMass2PepSelector sel;
        sel.bDat = c & 1;
        sel.tDat = tDats ? (c >> 4) % tDats : 0;
        return sel;
    }
    uint8_t Encode() const { return static_cast<uint8_t>(bDat | (tDat << 4)); }
    std::string FileName() const
    {
        return SEED_STEM + std::to_string(tDat) + (bDat ? ".mass2pep.dat" : ".mass2pep.idx");
    }
};

} // namespace fuzz

#endif
