#ifndef PEPTIDEINDEX_INDEXFILENAMES_H
#define PEPTIDEINDEX_INDEXFILENAMES_H

// Every file name of one index is assembled here, so that builders, readers
// and tools cannot disagree about one:
//   stem        work dir + cDBName "." cEnzyme (".mono" | ".avrg")
//   range file  stem "." n (".pep.ex.dat" | ".pep2pro.dat" | ".pep.dat")
//   meta file   stem ".meta"; its text twin + ".txt", its source file + ".source"
//   mass-to-peptide stem  work dir + cDBName "." cEnzyme (".mono" | ".average")
//               (its two extensions are the mass-to-peptide library's)

#include <cstddef>
#include <string>

#include <peptideindex/format/MetaHead.h>

namespace PeptideIndex {

enum class ERangeFile {
    PepEx,   // 19-byte records with protein lists
    Pep2Pro, // the protein lists
    Pep      // 10-byte records, no lists
};
constexpr ERangeFile ALL_RANGE_FILES[] = {ERangeFile::PepEx, ERangeFile::Pep2Pro, ERangeFile::Pep};

const char *RangeFileExt(ERangeFile eKind);
// The records file of an index: with protein lists or without.
inline ERangeFile RecordsFile(bool bPep2Pro) { return bPep2Pro ? ERangeFile::PepEx : ERangeFile::Pep; }

std::string IndexStem(const std::string &strWorkDir, const std::string &strDBName, const std::string &strEnzyme,
                      bool bMono);
// strWorkDir must already be normalised.
std::string IndexStem(const std::string &strWorkDir, const _META_HEAD &stHead);
std::string Mass2PepIndexStem(const std::string &strWorkDir, const _META_HEAD &stHead);

// stem "." n; a range's files add their extension to it.
std::string RangeStem(const std::string &strStem, size_t n);
std::string RangeFileName(const std::string &strStem, size_t n, ERangeFile eKind);
// prefix n extension, for a prefix that already ends where n begins.
std::string PrefixedRangeFileName(const std::string &strPrefix, size_t n, ERangeFile eKind);
// The peptide readers' prefix: the meta name without its last four
// characters (stem "." for stem ".meta"), a shorter name whole.
std::string RangePrefixOfMetaName(const std::string &strMetaName);

std::string MetaFileName(const std::string &strStem);
std::string MetaTextName(const std::string &strMetaPath);
std::string SourceFileName(const std::string &strMetaPath);
// The stem of a meta file name: without its ".meta", or the whole name when
// it has none or is nothing else (an empty stem would cover every file).
std::string StemOfMetaName(const std::string &strMetaName);

} // namespace PeptideIndex

#endif
