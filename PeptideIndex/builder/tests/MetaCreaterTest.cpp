/*
 * Checks the writer of an index's meta file: a packed binary head of 558 bytes, one 20-byte item
 * per mass range, and a text twin beside it. The tests share a creater filled for three ranges,
 * write into a scratch directory, and compare the result with literal offsets and text, so a
 * change of layout fails here. A creater needs its names, head and items, with a matching range
 * count, before a full write; later patches change single masses inside the finished file.
 * Failures are read as message text, and after them the tests check that head or disk stayed as
 * before.
 */
#include <gtest/gtest.h>

#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/builder/MetaCreater.h>

using namespace PeptideIndex;
namespace fs = std::filesystem;
using suitetest::CatchFailure;

namespace {

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty vector, so
// callers check the size before indexing.
std::vector<unsigned char> Bytes(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const fs::path &p)
{
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Three ranges of human.Trypsin, monoisotopic, 600-6000 Da.
CMetaCreater ThreeRangeCreater(const std::string &strDir)
{
    CMetaCreater meta;
    meta.Load(strDir, "human", "Trypsin");
    meta.SetMultiplier(100000);
    // The plain count comes out as pep_sq_num and the next one as unique_pep_sq_num: 900 and 600
    // here, at bytes 8 and 12 of the head.
    meta.SetRPepSQNum(900);
    meta.SetPepSQNum(600);
    meta.SetMinPepMass(static_cast<uint32_t>(600.7 * 100000));
    meta.SetMaxPepMass(static_cast<uint32_t>(6000.0 * 100000));
    meta.SetMinPepLength(4);
    meta.SetMaxPepLength(30);
    meta.SetMissCleaves(2);
    meta.SetMono(true);
    meta.SetPep2Pro(true);
    const double adfBound[] = {600.7, 1000.0, 2000.5, 6000.0};
    // Neighbouring ranges share a bound, and the counts differ by range (300, 301, 302), so an
    // item written at the wrong place shows.
    for (uint32_t j = 0; j < 3; ++j) {
        _META_ITEM st;
        st.tPepSQNum = 300 + j;
        st.tUniquePepSQNum = 200 + j;
        st.tMinMass = static_cast<uint32_t>(adfBound[j] * 100000);
        st.tMaxMass = static_cast<uint32_t>(adfBound[j + 1] * 100000);
        meta.AppendMetaItem(st);
    }
    // The count in the head must equal the number of appended items, or WriteMeta refuses.
    meta.SetIdxNum(3);
    return meta;
}

} // namespace

TEST(MetaCreater, WritesPackedHeadItemsAndTextTwin)
{
    suitetest::CScratchDir dir;
    CMetaCreater meta = ThreeRangeCreater(dir.FsPath().string()); // no trailing "/": normalised
    meta.WriteMeta();
    const fs::path pathMeta = dir.FsPath() / "human.Trypsin.mono.meta";
    EXPECT_EQ(meta.GetMetaName(), pathMeta.string());

    const std::vector<unsigned char> vc = Bytes(pathMeta);
    // 558 + 3 * 20 = 618 bytes. The assertion stops the test on a short file, since the last read
    // below covers bytes 614 to 617.
    ASSERT_EQ(vc.size(), 558u + 3 * 20);
    EXPECT_EQ(GetU32LE(&vc[0]), 558u);
    EXPECT_EQ(GetU32LE(&vc[4]), 100000u);
    EXPECT_EQ(GetU32LE(&vc[8]), 900u);
    EXPECT_EQ(GetU32LE(&vc[12]), 600u);
    EXPECT_EQ(GetU32LE(&vc[28]), 4u);
    EXPECT_EQ(GetU32LE(&vc[32]), 30u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&vc[36])), "human");
    // The database name starts at 36 and has 259 bytes, terminator included, so the enzyme name
    // starts at 295; its own 259 bytes end at 554, where the single-byte fields begin.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&vc[295])), "Trypsin");
    EXPECT_EQ(vc[554], 3);  // tIdxNum
    EXPECT_EQ(vc[555], 2);  // tMissCleaveSites
    EXPECT_EQ(vc[556], 1);  // bMono
    EXPECT_EQ(vc[557], 1);  // bPep2Pro
    EXPECT_EQ(GetU32LE(&vc[558 + 20 + 0]), 301u);
    EXPECT_EQ(GetU32LE(&vc[558 + 20 + 4]), 201u);
    EXPECT_EQ(GetU32LE(&vc[558 + 40 + 16]), 600000000u);

    // Text masses are whole daltons, cut and not rounded: 600.7 Da prints as 600 and 2000.5 Da as
    // 2000.
    EXPECT_EQ(Text(pathMeta.string() + ".txt"),
              "[Head]\ndb_name = human\nenzyme_name = Trypsin\nsizeof(head) = 558\npep_sq_num = 900\n"
              "unique_pep_sq_num = 600\nmin_mass = 600\nmax_mass = 6000\nmin_len = 4\nmax_len = 30\n"
              "max_miss_cleave_site = 2\ndat_num = 3\nmultiplier = 100000\n"
              "[Dat0]\npep_sq_num = 300\nunique_pep_sq_num = 200\nmin_mass = 600\nmax_mass = 1000\n"
              "[Dat1]\npep_sq_num = 301\nunique_pep_sq_num = 201\nmin_mass = 1000\nmax_mass = 2000\n"
              "[Dat2]\npep_sq_num = 302\nunique_pep_sq_num = 202\nmin_mass = 2000\nmax_mass = 6000\n");

    // Average masses give the ".avrg" stem.
    meta.SetMono(false);
    meta.WriteMeta();
    EXPECT_TRUE(fs::exists(dir.FsPath() / "human.Trypsin.avrg.meta.txt"));
}

TEST(MetaCreater, PatchesTouchExactlyTheirFourBytes)
{
    suitetest::CScratchDir dir;
    CMetaCreater meta = ThreeRangeCreater(dir.Dir());
    meta.WriteMeta();
    const fs::path pathMeta = dir.FsPath() / "human.Trypsin.mono.meta";
    const std::vector<unsigned char> vcBefore = Bytes(pathMeta);

    // The mass-to-peptide writer's way: a fresh creater fed the loaded head.
    CMetaCreater patcher;
    patcher.Load(dir.Dir(), "human", "Trypsin");
    // The patcher has no items of its own. The copied head gives it the range count that bounds
    // the index, and the monoisotopic flag that leads to the right file name.
    patcher.SetMetaHead(meta.GetMetaHead());
    patcher.WriteMetaItemMass(1, 42);
    std::vector<unsigned char> vcWant = vcBefore;
    // Item 1 starts at 558 + 20 = 578 and its mass field lies 8 bytes in, at 586. Comparing whole
    // files proves no other byte moved.
    PutU32LE(&vcWant[558 + 20 + 8], 42);
    EXPECT_EQ(Bytes(pathMeta), vcWant);

    // Four different bytes expose a wrong byte order. The expected bytes still hold the item
    // patch, so the second patch must not undo the first.
    patcher.WriteTotalMass(0x01020304);
    PutU32LE(&vcWant[16], 0x01020304);
    EXPECT_EQ(Bytes(pathMeta), vcWant);

    // With three ranges, 3 is the first index past the end; -1 and 255 become the same value if
    // narrowed to one byte.
    for (int nIndex : {3, -1, 255}) {
        EXPECT_NE(CatchFailure([&] { patcher.WriteMetaItemMass(nIndex, 7); }).strWhat.find("Index out of range!"),
                  std::string::npos)
            << nIndex;
        EXPECT_EQ(Bytes(pathMeta), vcWant) << nIndex;
    }

    // No meta file of that name: failure, and nothing is created.
    CMetaCreater other;
    other.Load(dir.Dir(), "mouse", "Trypsin");
    std::string strErr = CatchFailure([&] { other.WriteTotalMass(1); }).strWhat;
    EXPECT_NE(strErr.find("Cannot open file!"), std::string::npos);
    EXPECT_NE(strErr.find("at CMetaCreater::WriteTotalMass() \n"), std::string::npos);
    EXPECT_NE(CatchFailure([&] { other.WriteMetaItemMass(0, 1); }).strWhat, "");
    EXPECT_FALSE(fs::exists(dir.FsPath() / "mouse.Trypsin.avrg.meta"));
}

TEST(MetaCreater, RejectsBadNamesAndLeavesHeadUnchanged)
{
    // A name field holds 258 letters and a terminator, so 258 is the longest name accepted and 259
    // the shortest refused.
    const std::string str258(258, 'n'), str259(259, 'n');
    CMetaCreater meta;
    meta.Load("/idx", "human", "Trypsin");

    struct Case {
        const char *szWhat;
        std::string strWork, strDB, strEnzyme, strDetail;
    } const aCase[] = {
        {"empty work dir", "", "db", "Trypsin", "Pointers should not be none!"},
        {"empty db", "/idx", "", "Trypsin", "Pointers should not be none!"},
        {"empty enzyme", "/idx", "db", "", "Pointers should not be none!"},
        {"long db", "/idx", str259, "Trypsin", "strcpy"},
        {"long enzyme", "/idx", "db", str259, "strcpy"},
    };
    // One creater goes through all the cases, so Load must check every argument before it stores
    // the first: a long enzyme name must not leave the new database name behind.
    for (const Case &c : aCase) {
        std::string strErr = CatchFailure([&] { meta.Load(c.strWork, c.strDB, c.strEnzyme); }).strWhat;
        EXPECT_NE(strErr.find("at CMetaCreater::Load() " + c.strDetail + "\n"), std::string::npos) << c.szWhat;
        EXPECT_NE(strErr.find("\t\t  strDBName = " + c.strDB + "\n"), std::string::npos) << c.szWhat;
        EXPECT_STREQ(meta.GetMetaHead().cDBName, "human") << c.szWhat;
        EXPECT_STREQ(meta.GetMetaHead().cEnzyme, "Trypsin") << c.szWhat;
        EXPECT_EQ(meta.GetWorkDir(), "/idx/") << c.szWhat;
    }
    EXPECT_NE(CatchFailure([&] { meta.SetDBName(str259); }).strWhat, "");
    EXPECT_NE(CatchFailure([&] { meta.SetEnzymeName(str259); }).strWhat, "");
    EXPECT_STREQ(meta.GetMetaHead().cDBName, "human");

    // Backslashes become slashes and trailing blanks are dropped, while both names fill their
    // fields to the last letter.
    meta.Load("C:\\idx\\  ", str258, str258);
    EXPECT_EQ(std::string(meta.GetMetaHead().cDBName), str258);
    EXPECT_EQ(meta.GetWorkDir(), "C:/idx/");
    // A short name over one of 258 letters must end at its own terminator, with no old letters
    // showing.
    meta.SetEnzymeName("Lys-C");
    EXPECT_STREQ(meta.GetMetaHead().cEnzyme, "Lys-C");

    // Setters with an index reach only appended items, so index 0 fails until the first append.
    EXPECT_NE(CatchFailure([&] { meta.SetPepSQNum(1, 0); }).strWhat.find("Index out of range!"), std::string::npos);
    meta.AppendMetaItem(_META_ITEM());
    meta.SetPepSQNum(5, 0);
    meta.SetMaxPepMass(9, 0);
    EXPECT_EQ(meta.GetMetaItems()[0].tUniquePepSQNum, 5u);
    EXPECT_EQ(meta.GetMetaItems()[0].tMaxMass, 9u);
}

TEST(MetaCreater, FailedWriteLeavesNoFiles)
{
    suitetest::CScratchDir dir;
    CMetaCreater meta = ThreeRangeCreater(dir.Dir() + "missing/");
    std::string strErr = CatchFailure([&] { meta.WriteMeta(); }).strWhat;
    EXPECT_NE(strErr.find("Cannot open file!"), std::string::npos);
    EXPECT_NE(strErr.find("at CMetaCreater::WriteMeta() \n\t\t  m_strMetaName = "), std::string::npos);

    // A head that disagrees with its items, or a zero multiplier, is not written.
    CMetaCreater bad = ThreeRangeCreater(dir.Dir());
    bad.SetIdxNum(2);
    EXPECT_NE(CatchFailure([&] { bad.WriteMeta(); }).strWhat.find("tIdxNum does not match the items!"),
              std::string::npos);
    // The right count is put back first, so that only the zero multiplier can cause the next
    // failure.
    bad.SetIdxNum(3);
    bad.SetMultiplier(0);
    EXPECT_NE(CatchFailure([&] { bad.WriteMeta(); }).strWhat.find("tMultiplier should not be zero!"),
              std::string::npos);

    // The text twin's name is taken by a directory: the meta file is removed again.
    fs::create_directory(dir.FsPath() / "human.Trypsin.mono.meta.txt");
    CMetaCreater blocked = ThreeRangeCreater(dir.Dir());
    EXPECT_NE(CatchFailure([&] { blocked.WriteMeta(); }).strWhat, "");
    EXPECT_FALSE(fs::exists(dir.FsPath() / "human.Trypsin.mono.meta"));
    // The cleanup must remove only what the write created; this empty directory was there before
    // and has to survive.
    EXPECT_TRUE(fs::is_directory(dir.FsPath() / "human.Trypsin.mono.meta.txt"));
}
