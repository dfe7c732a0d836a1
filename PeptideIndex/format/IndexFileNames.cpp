/*
 * Builds index file names by joining strings, without touching the disk. A stem is directory,
 * database, enzyme and mass kind, such as "db.Trypsin.mono"; range files add a number and a type
 * ending, and the meta file adds its own. No separator is put after the directory, so strWorkDir
 * must end with one.
 */
#include <peptideindex/format/IndexFileNames.h>

namespace PeptideIndex {

namespace {

const char *const META_EXT = ".meta";

// The peptide index names its mass kind "avrg", the mass-to-peptide files "average".
std::string Stem(const std::string &strWorkDir, const std::string &strDBName, const std::string &strEnzyme,
                 const char *szKind)
{
    return strWorkDir + strDBName + "." + strEnzyme + szKind;
}

} // namespace

const char *RangeFileExt(ERangeFile eKind)
{
    switch (eKind) {
    case ERangeFile::PepEx:
        return ".pep.ex.dat";
    case ERangeFile::Pep2Pro:
        return ".pep2pro.dat";
    // Leaves the switch for the shared return, so a value outside the enum also gets ".pep.dat".
    case ERangeFile::Pep:
        break;
    }
    return ".pep.dat";
}

std::string IndexStem(const std::string &strWorkDir, const std::string &strDBName, const std::string &strEnzyme,
                      bool bMono)
{
    return Stem(strWorkDir, strDBName, strEnzyme, bMono ? ".mono" : ".avrg");
}

std::string IndexStem(const std::string &strWorkDir, const _META_HEAD &stHead)
{
    return IndexStem(strWorkDir, stHead.cDBName, stHead.cEnzyme, stHead.bMono);
}

std::string Mass2PepIndexStem(const std::string &strWorkDir, const _META_HEAD &stHead)
{
    return Stem(strWorkDir, stHead.cDBName, stHead.cEnzyme, stHead.bMono ? ".mono" : ".average");
}

std::string RangeStem(const std::string &strStem, size_t n) { return strStem + "." + std::to_string(n); }

std::string RangeFileName(const std::string &strStem, size_t n, ERangeFile eKind)
{
    return PrefixedRangeFileName(strStem + ".", n, eKind);
}

std::string PrefixedRangeFileName(const std::string &strPrefix, size_t n, ERangeFile eKind)
{
    return strPrefix + std::to_string(n) + RangeFileExt(eKind);
}

// Dropping four characters from "db.Trypsin.mono.meta" leaves "db.Trypsin.mono.", and the kept dot
// is what PrefixedRangeFileName needs before the number. The ending itself is not checked.
std::string RangePrefixOfMetaName(const std::string &strMetaName)
{
    const size_t tLen = strMetaName.size();
    return tLen >= 4 ? strMetaName.substr(0, tLen - 4) : strMetaName;
}

std::string MetaFileName(const std::string &strStem) { return strStem + META_EXT; }

std::string MetaTextName(const std::string &strMetaPath) { return strMetaPath + ".txt"; }

std::string SourceFileName(const std::string &strMetaPath) { return strMetaPath + ".source"; }

std::string StemOfMetaName(const std::string &strMetaName)
{
    const std::string strExt = META_EXT;
    // The length test comes first so that the subtraction cannot wrap; a name that is only ".meta"
    // is returned unchanged, never as an empty stem.
    if (strMetaName.size() > strExt.size() &&
        strMetaName.compare(strMetaName.size() - strExt.size(), std::string::npos, strExt) == 0)
        return strMetaName.substr(0, strMetaName.size() - strExt.size());
    return strMetaName;
}

} // namespace PeptideIndex
