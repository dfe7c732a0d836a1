#include <peptideindex/builder/NoInitAllocator.h>
#include <peptideindex/builder/TagRecord.h>

#include <gtest/gtest.h>

#include <string>

using namespace PeptideIndex;

// Growing a buffer again within its room keeps what lies there (no zero-fill
// pass); values given are still copied, and types that need constructing get it.
TEST(NoInitAllocator, ResizeLeavesPlainRecordsAndConstructsTheRest)
{
    RecordVector<uint32_t> vt(4, 7u);
    vt.resize(1);
    vt.resize(4);
    EXPECT_EQ(vt[3], 7u);
    vt.resize(6, 9u);
    EXPECT_EQ(vt[5], 9u);

    CTagRecord rec{};
    rec.tMass = 123;
    rec.lfTag = 0.5;
    RecordVector<CTagRecord> vRec;
    vRec.push_back(rec);
    RecordVector<CTagRecord> vCopy = vRec;
    EXPECT_EQ(vCopy[0].tMass, 123u);
    EXPECT_EQ(vCopy[0].lfTag, 0.5);

    RecordVector<std::string> vstr(2);
    vstr[1] += "x";
    EXPECT_EQ(vstr[0], "");
    EXPECT_EQ(vstr[1], "x");
}
