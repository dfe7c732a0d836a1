#include <peptideindex/format/IndexFileNames.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace PeptideIndex;

namespace {

_META_HEAD Head(bool bMono)
{
    _META_HEAD st;
    std::strcpy(st.cDBName, "DB");
    std::strcpy(st.cEnzyme, "Trypsin");
    st.bMono = bMono;
    return st;
}

} // namespace

TEST(IndexFileNamesTest, EveryFileOfAnIndex)
{
    const std::string strMono = IndexStem("/w/", Head(true)), strAvrg = IndexStem("/w/", Head(false));
    const std::string strMeta = MetaFileName(strAvrg);
    const struct {
        std::string strGot, strWant;
    } aCase[] = {
        {strMono, "/w/DB.Trypsin.mono"},
        {strAvrg, "/w/DB.Trypsin.avrg"},
        {IndexStem("", "DB", "Trypsin", false), "DB.Trypsin.avrg"},
        // The mass-to-peptide files spell the average kind out.
        {Mass2PepIndexStem("/w/", Head(false)), "/w/DB.Trypsin.average"},
        {Mass2PepIndexStem("/w/", Head(true)), "/w/DB.Trypsin.mono"},
        {RangeFileName(strMono, 0, ERangeFile::PepEx), "/w/DB.Trypsin.mono.0.pep.ex.dat"},
        {RangeFileName(strMono, 12, ERangeFile::Pep2Pro), "/w/DB.Trypsin.mono.12.pep2pro.dat"},
        {RangeFileName(strMono, 3, RecordsFile(false)), "/w/DB.Trypsin.mono.3.pep.dat"},
        {strMeta, "/w/DB.Trypsin.avrg.meta"},
        {MetaTextName(strMeta), "/w/DB.Trypsin.avrg.meta.txt"},
        {SourceFileName(strMeta), "/w/DB.Trypsin.avrg.meta.source"},
    };
    for (const auto &c : aCase)
        EXPECT_EQ(c.strGot, c.strWant);
}

TEST(IndexFileNamesTest, MetaNamesBackToTheirRangeFiles)
{
    const struct {
        const char *szMeta, *szStem, *szPrefix;
    } aCase[] = {
        {"DB.Trypsin.mono.meta", "DB.Trypsin.mono", "DB.Trypsin.mono."},
        {"other.name", "other.name", "other."}, // the readers drop four characters whatever they are
        {".meta", ".meta", "."},                // an empty stem would name every file
        {"meta", "meta", ""},
        {"abc", "abc", "abc"},
    };
    for (const auto &c : aCase) {
        SCOPED_TRACE(c.szMeta);
        EXPECT_EQ(StemOfMetaName(c.szMeta), c.szStem);
        EXPECT_EQ(RangePrefixOfMetaName(c.szMeta), c.szPrefix);
    }
    EXPECT_EQ(PrefixedRangeFileName(RangePrefixOfMetaName("DB.Trypsin.mono.meta"), 2, ERangeFile::PepEx),
              RangeFileName(StemOfMetaName("DB.Trypsin.mono.meta"), 2, ERangeFile::PepEx));
}
