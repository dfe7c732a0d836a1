#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/testsupport/RecordStreams.h>

using namespace PeptideIndex;
using namespace suitetest;

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

FilePtr TempFile() { return FilePtr(std::tmpfile(), &std::fclose); }

std::vector<unsigned char> FileBytes(FILE *fp)
{
    std::fflush(fp);
    long lSize = (std::fseek(fp, 0, SEEK_END), std::ftell(fp));
    std::rewind(fp);
    std::vector<unsigned char> v(static_cast<size_t>(lSize));
    EXPECT_EQ(std::fread(v.data(), 1, v.size(), fp), v.size());
    std::rewind(fp);
    return v;
}

} // namespace

TEST(RecordIO, ExtendedRecordIsNineteenLittleEndianBytes)
{
    _PEP_INFO_EX st;
    st.tMass = 0x01020304;
    st.tPos = 0xA0B0C0D0;
    st.tProID = 7;
    st.tInvertedFilesPos = 0x100;
    st.cLen = 12;
    st.cMiss = 0x82;
    st.cDatNum = 3;
    const std::vector<unsigned char> vcWant = {4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0, 7, 0, 0, 0, 0, 1, 0, 0, 12, 0x82, 3};
    std::vector<unsigned char> vcBuf;
    AppendPepInfoEx(vcBuf, st);
    EXPECT_EQ(vcBuf, vcWant);

    // The tag record stores the same 19 bytes; its tag stays in memory only.
    _PEP_INFO_EX_TAG stTag;
    stTag.tMass = st.tMass;
    stTag.tPos = st.tPos;
    stTag.tProID = st.tProID;
    stTag.tInvertedFilesPos = st.tInvertedFilesPos;
    stTag.lfTag = 123.5;
    stTag.cLen = st.cLen;
    stTag.cMiss = st.cMiss;
    stTag.cDatNum = st.cDatNum;
    std::vector<unsigned char> vcTag;
    AppendPepInfoEx(vcTag, stTag);
    EXPECT_EQ(vcTag, vcWant);

    _PEP_INFO_EX stBack;
    DecodePepInfoEx(vcBuf.data(), stBack);
    EXPECT_EQ(stBack.tMass, st.tMass);
    EXPECT_EQ(stBack.tPos, st.tPos);
    EXPECT_EQ(stBack.tProID, st.tProID);
    EXPECT_EQ(stBack.tInvertedFilesPos, st.tInvertedFilesPos);
    EXPECT_EQ(stBack.cLen, st.cLen);
    EXPECT_EQ(stBack.cMiss, st.cMiss);
    EXPECT_EQ(stBack.cDatNum, st.cDatNum);
}

TEST(RecordIO, PeptideRecordIsTenBytes)
{
    _PEP_INFO st;
    st.tMass = 60000000;
    st.tPos = 0xFFFFFFFF;
    st.cLen = 255;
    st.cMiss = 0x81;
    std::vector<unsigned char> vcBuf;
    AppendPepInfo(vcBuf, st);
    const std::vector<unsigned char> vcWant = {0x00, 0x87, 0x93, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 255, 0x81};
    EXPECT_EQ(vcBuf, vcWant);
    _PEP_INFO stBack;
    DecodePepInfo(vcBuf.data(), stBack);
    EXPECT_EQ(stBack.tMass, st.tMass);
    EXPECT_EQ(stBack.tPos, st.tPos);
    EXPECT_EQ(stBack.cLen, st.cLen);
    EXPECT_EQ(stBack.cMiss, st.cMiss);
}

TEST(RecordIO, FileOfRecordsHasRecordSizeStrideAndReadsBack)
{
    FilePtr fp = TempFile();
    ASSERT_TRUE(fp);
    for (uint32_t k = 0; k < 5; ++k) {
        _PEP_INFO_EX st;
        st.tMass = 1000 + k;
        st.tPos = k * 10;
        st.cDatNum = 2;
        ASSERT_TRUE(WritePepInfoEx(fp.get(), st));
    }
    EXPECT_EQ(FileBytes(fp.get()).size(), 5 * PEP_EX_RECORD_SIZE);
    ASSERT_EQ(std::fseek(fp.get(), 3 * PEP_EX_RECORD_SIZE, SEEK_SET), 0);
    _PEP_INFO_EX st;
    ASSERT_TRUE(ReadPepInfoEx(fp.get(), st));
    EXPECT_EQ(st.tMass, 1003u);
    EXPECT_EQ(st.tPos, 30u);
    EXPECT_EQ(st.cDatNum, 2);
    ASSERT_TRUE(ReadPepInfoEx(fp.get(), st));
    EXPECT_FALSE(ReadPepInfoEx(fp.get(), st)); // end of file

    FilePtr fpShort = TempFile();
    std::fwrite("\x01\x02\x03", 1, 3, fpShort.get());
    std::rewind(fpShort.get());
    _PEP_INFO stPep;
    EXPECT_FALSE(ReadPepInfo(fpShort.get(), stPep));
    EXPECT_FALSE(ReadPepInfo(nullptr, stPep));
    EXPECT_FALSE(WritePepInfo(nullptr, stPep));
}

TEST(RecordIO, ProteinListsGiveInvertedFileOffsets)
{
    // Three peptides with 1, 2 and 1 proteins start at 0, 8 and 20.
    const std::vector<std::vector<uint32_t>> vvLists = {{3}, {3, 7}, {0}};
    FilePtr fp = TempFile();
    std::vector<uint64_t> vtOffset;
    uint64_t tAt = 0;
    for (const auto &v : vvLists) {
        _PEP2PRO st;
        st.tProNum = static_cast<uint32_t>(v.size());
        st.vtProID = v;
        vtOffset.push_back(tAt);
        tAt += Pep2ProSize(st.tProNum);
        ASSERT_TRUE(WritePep2Pro(fp.get(), st));
    }
    EXPECT_EQ(vtOffset, (std::vector<uint64_t>{0, 8, 20}));
    const std::vector<unsigned char> vcWant = {1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                               7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(FileBytes(fp.get()), vcWant);

    ASSERT_EQ(std::fseek(fp.get(), 8, SEEK_SET), 0);
    _PEP2PRO st;
    ASSERT_TRUE(ReadPep2Pro(fp.get(), st));
    EXPECT_EQ(st.tProNum, 2u);
    EXPECT_EQ(st.vtProID, (std::vector<uint32_t>{3, 7}));

    _PEP2PRO stBad;
    stBad.tProNum = 3;
    stBad.vtProID = {1};
    EXPECT_FALSE(WritePep2Pro(fp.get(), stBad));
}

TEST(RecordIO, CorruptProteinListCountFailsWithoutChange)
{
    FilePtr fp = TempFile();
    const unsigned char ac[] = {0xFF, 0xFF, 0xFF, 0x7F, 5, 0, 0, 0};
    std::fwrite(ac, 1, sizeof ac, fp.get());
    std::rewind(fp.get());
    _PEP2PRO st;
    st.tProNum = 1;
    st.vtProID = {9};
    EXPECT_FALSE(ReadPep2Pro(fp.get(), st));
    EXPECT_EQ(st.tProNum, 1u);
    EXPECT_EQ(st.vtProID, std::vector<uint32_t>{9});
}
