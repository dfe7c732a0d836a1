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

// Large buffers are mapped apart from the heap: growth from a heap buffer into a
// mapped one and on keeps every record, and shrinking back to fit hands the
// records to a heap buffer again; a mapped buffer starts on a 2-MB bound.
TEST(NoInitAllocator, LargeBuffersKeepTheirRecordsAcrossTheMappedSize)
{
    const size_t tMapped = (size_t(4) << 20) / sizeof(uint32_t);
    RecordVector<uint32_t> vt;
    for (size_t n : {size_t(1000), tMapped - 1, tMapped, 3 * tMapped + 17}) {
        const size_t tOld = vt.size();
        vt.resize(n);
        for (size_t i = tOld; i < n; ++i)
            vt[i] = static_cast<uint32_t>(i * 2654435761u);
        for (size_t i = 0; i < n; i += 997)
            ASSERT_EQ(vt[i], static_cast<uint32_t>(i * 2654435761u)) << "size " << n << ", record " << i;
    }
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vt.data()) % (size_t(2) << 20), 0u);
#endif
    vt.resize(1000);
    vt.shrink_to_fit();
    for (size_t i = 0; i < vt.size(); i += 7)
        ASSERT_EQ(vt[i], static_cast<uint32_t>(i * 2654435761u));
}
