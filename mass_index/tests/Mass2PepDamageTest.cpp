// Damaged mass-to-peptide pairs found by fuzzing: a list whose identifiers
// would not ascend fails as a damaged file instead of being returned.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include "Mass2PepTestUtil.h"
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <memory>

using namespace m2ptest;
using namespace suitetest;

namespace {

// Index units per dalton, the multiplier WriteIndex puts in the meta file: 500 * k is 500 Da.
const uint32_t k = 100000;

// Replaces the pair of dat file n and leaves the records and meta file as they were, so the pair
// can contradict them.
void WritePair(const std::string &strDir, int n, const std::vector<uint32_t> &vtIdx, const std::vector<uint32_t> &vtDat)
{
    const std::string strStem = strDir + "db.Trypsin.mono." + std::to_string(n);
    WriteFile(strStem + ".mass2pep.idx", U32s(vtIdx));
    WriteFile(strStem + ".mass2pep.dat", U32s(vtDat));
}

} // namespace

TEST(Mass2PepDamage, IdentifiersThatWouldNotAscendFail)
{
    struct Case {
        const char *szName;
        // Idx vectors alternate mass and start, the start being a position in the dat vector; dat
        // vectors hold identifiers. Dat file 1's identifiers follow on from dat file 0's record
        // count.
        std::vector<uint32_t> vtIdx0, vtDat0, vtIdx1, vtDat1;
        const char *szInner;
    };
    const std::vector<uint32_t> vtIdx1 = {1500 * k, 0, 1600 * k, 1, 1700 * k, 2, 1800 * k, 3};
    const Case vCases[] = {
        // The fuzzer's input: the second dat file's identifiers run backwards.
        {"identifiers out of order", {500 * k, 0}, {0}, vtIdx1, {4, 0, 0, 0x50000}, "::_GetIDs() Damaged data file!"},
        {"starts out of order", {500 * k, 1, 600 * k, 0}, {0, 1}, vtIdx1, {2, 3, 4, 5}, "::_GetIDs() Damaged index file!"},
        {"start repeated", {500 * k, 0, 600 * k, 0}, {0, 1}, vtIdx1, {2, 3, 4, 5}, "::_GetIDs() Damaged index file!"},
        {"identifier repeated across dat files", {500 * k, 0}, {0}, vtIdx1, {0, 1, 2, 3}, "::_GetIDs() Damaged data file!"},
    };
    for (auto eType : {PeptideIndex::Mass2pep_Reader_Disk, PeptideIndex::Mass2pep_Reader_Map}) {
        for (const Case &c : vCases) {
            SCOPED_TRACE(std::string(c.szName) + (eType == PeptideIndex::Mass2pep_Reader_Map ? ", mapped" : ", disk"));
            CScratchDir dir(CScratchDir::ECwd::Enter);
            // An index whose pairs have the damaged pairs' sizes, so only their content tells.
            std::vector<uint32_t> vtMass0(c.vtDat0.size(), 500 * k), vtMass1;
            // Gives 1500, 1600, 1700 and 1800 Da, the masses of vtIdx1, so each record has its own
            // idx entry.
            for (size_t e = 0; e < c.vtDat1.size(); ++e)
                vtMass1.push_back((1500 + 100 * static_cast<uint32_t>(e)) * k);
            // Four values are two idx entries. Two records of 500 Da would share one entry, and
            // the meta file's mass count would then expose the damage in Open, before the query
            // ran.
            if (c.vtIdx0.size() == 4)
                vtMass0 = {500 * k, 600 * k};
            const std::string strMeta =
                WriteMass2PepIndex(dir.Dir(), {{vtMass0, 0, 1000 * k}, {vtMass1, 1000 * k, 2000 * k}});
            // Has to follow WriteMass2PepIndex, which writes sound pairs under the same names and
            // would overwrite the damage.
            WritePair(dir.Dir(), 0, c.vtIdx0, c.vtDat0);
            WritePair(dir.Dir(), 1, c.vtIdx1, c.vtDat1);
            std::unique_ptr<PeptideIndex::CMass2PepIndexReader> pReader(PeptideIndex::CMass2PepFactory().GetReader(eType));
            std::vector<uint32_t> vtID;
            const CFailure failure = CatchFailure([&] {
                pReader->Open(dir.Dir(), strMeta);
                // 0 to 5000 Da spans both ranges, so one query has to go through both pairs.
                pReader->GetPepIDByMass(0, 5000, vtID);
            });
            EXPECT_TRUE(failure.bThrown) << "answered " << ::testing::PrintToString(vtID);
            EXPECT_NE(failure.strWhat.find(c.szInner), std::string::npos) << failure.strWhat;
        }
    }
}
