/*
 * Checks the loader factory by casting plain integers to the kind enum: 0 and 1 must give a loader
 * that reports the same kind, while 2, 7 and -1 must give null.
 */
#include <gtest/gtest.h>

#include <memory>

#include <peptideindex/plugins/SeqLoader/SeqLoaderFactory.h>

using proteomics_sdk::CSeqLoader;
using proteomics_sdk::CSeqLoaderFactory;

TEST(SeqLoaderFactory, ServesFastaAndDatOnly)
{
    const CSeqLoaderFactory factory;
    for (int nKind : {0, 1}) {
        // The raw pointer goes straight into a unique_ptr, since the caller has to delete it.
        std::unique_ptr<CSeqLoader> pLoader(factory.GetSeqLoader(static_cast<ProDataBaseType>(nKind)));
        ASSERT_NE(pLoader, nullptr);
        EXPECT_EQ(pLoader->GetDBType(), nKind);
    }
    for (int nKind : {2, 7, -1})
        EXPECT_EQ(factory.GetSeqLoader(static_cast<ProDataBaseType>(nKind)), nullptr) << nKind;
    // Each call hands out a new object.
    std::unique_ptr<CSeqLoader> pA(factory.GetSeqLoader(ProDB_Fasta)), pB(factory.GetSeqLoader(ProDB_Fasta));
    EXPECT_NE(pA.get(), pB.get());
}
