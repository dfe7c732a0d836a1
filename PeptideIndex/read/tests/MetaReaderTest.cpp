/*
 * Checks that a meta file written by CMetaCreater reads back field by field through CMetaReader,
 * and that a failed load leaves the earlier data in place. One helper writes a head with two items
 * and returns the file's bytes; another expects those same numbers, so the two must be changed
 * together. The tests load the file whole and step by step, copy and close the reader, then feed
 * it damaged versions of the bytes and look for the good values after each failure.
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
#include <peptideindex/read/MetaReader.h>

using namespace PeptideIndex;
namespace fs = std::filesystem;
using suitetest::CatchFailure;

namespace {

// Writes db.Trypsin.mono.meta with two items and returns its bytes.
std::vector<unsigned char> WriteTwoItemMeta(const std::string &strDir)
{
    CMetaCreater meta;
    meta.Load(strDir, "db", "Trypsin");
    meta.SetMultiplier(100000);
    // The setters' names differ from the fields they fill: this one ends up in tPepSQNum, while
    // SetPepSQNum fills tUniquePepSQNum.
    meta.SetRPepSQNum(50);
    meta.SetPepSQNum(8);
    meta.SetPepMassNum(6);
    meta.SetMinPepMass(60000000);
    meta.SetMaxPepMass(500000000);
    meta.SetMinPepLength(6);
    meta.SetMaxPepLength(40);
    meta.SetMissCleaves(1);
    meta.SetMono(true);
    meta.SetPep2Pro(true);
    // Gives the items 20, 3, 1 and 21, 5, 2 as counts, so a swapped field or item shows up. The
    // unique counts 3 and 5 add up to the 8 set for the head.
    for (uint32_t j = 0; j < 2; ++j) {
        _META_ITEM st;
        st.tPepSQNum = 20 + j;
        st.tUniquePepSQNum = 3 + 2 * j;
        st.tUniqueMassNum = 1 + j;
        st.tMinMass = 60000000 + j;
        st.tMaxMass = 70000000 + j;
        meta.AppendMetaItem(st);
    }
    // Must equal the number of items appended, since the reader goes by this count when it reads
    // them.
    meta.SetIdxNum(2);
    meta.WriteMeta();
    std::ifstream in(meta.GetMetaName(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path &p, const std::vector<unsigned char> &vc)
{
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before a reader opens it. Opening truncates, which lets the cases reuse one file name.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(vc.data()), vc.size());
}

void ExpectGoodMeta(const CMetaReader &reader)
{
    const _META_HEAD &st = reader.GetMetaHead();
    EXPECT_EQ(st.tOffset, 558u);
    EXPECT_EQ(st.tMultiplier, 100000u);
    EXPECT_EQ(st.tPepSQNum, 50u);
    EXPECT_EQ(st.tUniquePepSQNum, 8u);
    EXPECT_EQ(st.tUniqueMassNum, 6u);
    EXPECT_EQ(st.tMinMass, 60000000u);
    EXPECT_EQ(st.tMaxMass, 500000000u);
    EXPECT_EQ(st.tMinLength, 6u);
    EXPECT_EQ(st.tMaxLength, 40u);
    EXPECT_STREQ(st.cDBName, "db");
    EXPECT_STREQ(st.cEnzyme, "Trypsin");
    EXPECT_EQ(st.tIdxNum, 2);
    EXPECT_EQ(st.tMissCleaveSites, 1);
    EXPECT_TRUE(st.bMono);
    EXPECT_TRUE(st.bPep2Pro);
    // ASSERT, because the next line indexes the second item. It leaves only this helper; the
    // calling test carries on.
    ASSERT_EQ(reader.GetMetaItems().size(), 2u);
    const _META_ITEM &it = reader.GetMetaItems()[1];
    EXPECT_EQ(it.tPepSQNum, 21u);
    EXPECT_EQ(it.tUniquePepSQNum, 5u);
    EXPECT_EQ(it.tUniqueMassNum, 2u);
    EXPECT_EQ(it.tMinMass, 60000001u);
    EXPECT_EQ(it.tMaxMass, 70000001u);
}

} // namespace

TEST(MetaReader, LoadsWhatTheCreaterWrote)
{
    suitetest::CScratchDir dir;
    WriteTwoItemMeta(dir.Dir());
    CMetaReader reader;
    // The path gets two trailing blanks, which must not show up in GetWorkDir.
    reader.Load(dir.FsPath().string() + "  ", "db.Trypsin.mono.meta");
    EXPECT_EQ(reader.GetWorkDir(), dir.Dir());
    ExpectGoodMeta(reader);
    EXPECT_EQ(reader._GetMetaHeadSize(), 558u);
    EXPECT_EQ(reader._GetMetaItemSize(), 20u);

    // Loading again replaces the items rather than appending them.
    reader.Load(dir.Dir(), "db.Trypsin.mono.meta");
    ExpectGoodMeta(reader);

    // The step-by-step route gives the same result.
    CMetaReader steps;
    steps.SetWorkDir(dir.FsPath().string().c_str());
    steps.SetMetaName("db.Trypsin.mono.meta");
    // The order matters: the file has to be open before the head is read, and the head tells where
    // the items start and how many there are. Despite their names, SetMetaHead and SetMetaItems
    // read from the file.
    steps.OpenFile();
    steps.SetMetaHead();
    steps.SetMetaItems();
    ExpectGoodMeta(steps);

    // A copy keeps the data but not the file.
    CMetaReader copy(reader);
    ExpectGoodMeta(copy);
    EXPECT_NE(CatchFailure([&] { copy.SetMetaItems(); }).strWhat.find("File is not open!"), std::string::npos);

    // A second close must do no harm. Afterwards reading fails, but the values already loaded stay
    // available.
    reader.CloseFile();
    reader.CloseFile();
    EXPECT_NE(CatchFailure([&] { reader.SetMetaHead(); }).strWhat.find("File is not open!"), std::string::npos);
    ExpectGoodMeta(reader);
}

TEST(MetaReader, EmptyNamesFailBeforeOpening)
{
    CMetaReader reader;
    std::string strErr = CatchFailure([&] { reader.Load("/tmp", ""); }).strWhat;
    EXPECT_EQ(strErr, "\t  at CMetaReader::Load() Strings should not be null!\n\t\t  strWorkPath = /tmp\n\t\t  strMetaName = \n");
    EXPECT_NE(CatchFailure([&] { reader.Load("", "x.meta"); }).strWhat, "");
    // Still no open file after the two refused loads, and the name "x.meta" was not kept.
    EXPECT_NE(CatchFailure([&] { reader._GetMetaHeadSize(); }).strWhat.find("File is not open!"), std::string::npos);
    EXPECT_EQ(reader.GetMetaName(), "");
}

TEST(MetaReader, BadFilesFailAndKeepThePreviousMeta)
{
    suitetest::CScratchDir dir;
    const std::vector<unsigned char> vcGood = WriteTwoItemMeta(dir.Dir());
    // A head of 558 bytes and two items of 20 bytes each; the offsets and cuts below rely on this
    // layout.
    ASSERT_EQ(vcGood.size(), 598u);

    auto fnWith = [&](size_t tAt, unsigned char c) {
        std::vector<unsigned char> vc = vcGood;
        vc[tAt] = c;
        return vc;
    };
    std::vector<unsigned char> vcLongName = vcGood;
    // Overwrites bytes 36 to 294, and with them the zero byte that ends the name stored there.
    for (size_t i = 36; i < 295; ++i)
        vcLongName.at(i) = 'x';
    std::vector<unsigned char> vcBigHead = vcGood;
    // The first four bytes hold the head's size, 558 in a good file. 561 still fits into the 598
    // bytes, so it is the size check that must refuse it, not the file's length.
    PutU32LE(vcBigHead.data(), 561);
    std::vector<unsigned char> vcSmallHead = vcGood;
    PutU32LE(vcSmallHead.data(), 12);

    // With byte 554 set to 3, the items would need 558 + 3 * 20 = 618 bytes of a 598-byte file.
    // Cutting one byte leaves 597, too short for the second item.
    struct Case {
        const char *szWhat;
        std::vector<unsigned char> vcFile;
        const char *szDetail;
    } const aCase[] = {
        {"empty file", {}, "Meta file shorter than its head!"},
        {"shorter than head", std::vector<unsigned char>(vcGood.begin(), vcGood.begin() + 300), "Meta file shorter than its head!"},
        {"head size beyond the struct", vcBigHead, "Not a meta file: bad head size!"},
        {"head size too small", vcSmallHead, "Not a meta file: bad head size!"},
        {"items past the end", std::vector<unsigned char>(vcGood.begin(), vcGood.end() - 1), "Items reach past the end of the file!"},
        {"more items than stored", fnWith(554, 3), "Items reach past the end of the file!"},
        {"name without terminator", vcLongName, "Not a meta file: name without terminator!"},
    };
    // One reader is loaded once and used for all cases, so each failed load has to leave its name
    // and data untouched.
    CMetaReader reader;
    reader.Load(dir.Dir(), "db.Trypsin.mono.meta");
    for (const Case &c : aCase) {
        WriteBytes(dir.FsPath() / "bad.meta", c.vcFile);
        std::string strErr = CatchFailure([&] { reader.Load(dir.Dir(), "bad.meta"); }).strWhat;
        EXPECT_NE(strErr.find(c.szDetail), std::string::npos) << c.szWhat << ": " << strErr;
        EXPECT_NE(strErr.find("at CMetaReader::Load() \n\t\t  strWorkPath = "), std::string::npos) << c.szWhat;
        EXPECT_EQ(reader.GetMetaName(), "db.Trypsin.mono.meta") << c.szWhat;
        ExpectGoodMeta(reader);
    }
    // The earlier file is still open and usable.
    reader.SetMetaItems();
    ExpectGoodMeta(reader);

    std::string strErr = CatchFailure([&] { reader.Load(dir.Dir(), "absent.meta"); }).strWhat;
    EXPECT_NE(strErr.find("Cannot open file!"), std::string::npos);
    ExpectGoodMeta(reader);
}
