// The 32-bit limits of the index format: a build that would pass one is
// refused at its counting pass, by a plan and by a whole build alike, naming
// the limit, the figure and what to do, before any file is written. Small
// maxima stand in for the format's own.
#include "Failures.h"
#include "OutputCapture.h"
#include "Peptide2ProDatCreater.h"
#include "ScratchDir.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>

using PeptideIndex::CFormatMaxima;
using PeptideIndex::CPepFilter;
using PeptideIndex::CPeptide2ProDatCreater;
using PeptideIndex::EFormatLimit;
using suitetest::CScratchDir;

namespace {

// Short enough to build in an instant, yet rich enough in peptides that 200 bytes of memory split
// them into several ranges and that each small maximum below is passed.
const std::vector<std::string> kProteins = {"PEPTIDEKSAMPLERLVNELTEFAKMWQHHYCGGR", "AGLLVVKDEEFPQRSTWYKLIHNMAR",
                                            "MKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHR"};

// Does the setup the tests share, up to a loaded database. Memory, and where wanted the maxima,
// are set by the caller afterwards, before it plans or builds. The creater is given the filter's
// address, so each test declares the filter first and it outlives the creater.
void Configure(CPeptide2ProDatCreater &creater, CPepFilter &filter, const CScratchDir &dir)
{
    creater.SetAAListPath(suitetest::SharePath("aa.ini"));
    creater.SetFilter(&filter);
    suitetest::StdoutOf([&] {
        creater.Load(dir.Dir().c_str(), "db", "Trypsin", true, ProteinIndex::Protein_Random_Index_Memory);
    });
}

// Matches on the start of the name, closing dot included, so the database's own files do not count
// unless they begin with "db.Trypsin.". Looks at the folder itself, not at subfolders.
bool AnyIndexFile(const CScratchDir &dir)
{
    for (const auto &entry : std::filesystem::directory_iterator(dir.FsPath()))
        if (entry.path().filename().string().rfind("db.Trypsin.", 0) == 0)
            return true;
    return false;
}

enum class ECall { Plan, WholeBuild };

} // namespace

TEST(FormatLimits, PlanReportsEachFigureWithinTheFormat)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    dir.WriteFasta("db", kProteins);
    CPepFilter filter;
    CPeptide2ProDatCreater creater;
    Configure(creater, filter, dir);
    // Set before planning, as the plan cuts its ranges by it; a single range would fail the size
    // check below.
    creater.SetMaxMemorySize(200); // several ranges
    suitetest::StdoutOf([&] { creater.PlanRanges(0); });
    const std::vector<uint64_t> vl = creater.GetRangePeptides();
    ASSERT_GT(vl.size(), 1u);
    // Ranges are stored as their bounds, so n ranges have n + 1 of them: three ranges need four.
    EXPECT_EQ(vl.size() + 1, creater.GetMassRanges().size());
    // The typed zero keeps the sum in 64 bits; a plain 0 would add up in an int.
    EXPECT_EQ(std::accumulate(vl.begin(), vl.end(), uint64_t(0)), creater.GetEstimatedPepNum());
    const auto &vLimits = creater.GetFormatLimits();
    ASSERT_EQ(vLimits.size(), 4u);
    for (const auto &l : vLimits)
        EXPECT_FALSE(l.Crossed()) << PeptideIndex::FormatLimitName(l.eLimit);
    // The entries are read by position here: 0 is the residue space, 1 the peptides, 3 the ranges.
    // A new order in the creater's list would break these checks, while the next test looks its
    // entry up by eLimit.
    EXPECT_EQ(vLimits[1].lFigure, creater.GetEstimatedPepNum());
    EXPECT_EQ(vLimits[3].lFigure, vl.size());
    // The cast comes before the shift: 1 << 32 in a 32-bit int is undefined, while this gives
    // 4294967296.
    EXPECT_EQ(vLimits[0].lMaximum, uint64_t(1) << 32);
    EXPECT_FALSE(AnyIndexFile(dir)) << "a plan writes no index file";
}

TEST(FormatLimits, EachLimitRefusesThePlanAndTheWholeBuild)
{
    struct CCase {
        EFormatLimit eLimit;
        CFormatMaxima stMaxima;
        const char *szWhat; // part of the message: what to do
    };
    // Lowers the one maximum the member pointer names and leaves the others at their defaults, so
    // that a refusal can be laid to that limit. fnMax(&CFormatMaxima::lPeptides, 5), for one,
    // allows five peptides and touches nothing else.
    auto fnMax = [](uint64_t CFormatMaxima::*p, uint64_t l) {
        CFormatMaxima st;
        st.*p = l;
        return st;
    };
    const CCase kCases[] = {
        {EFormatLimit::ResidueSpace, fnMax(&CFormatMaxima::lResidueSpace, 50), "split the database"},
        {EFormatLimit::Peptides, fnMax(&CFormatMaxima::lPeptides, 5), "narrow the window"},
        {EFormatLimit::ListBytes, fnMax(&CFormatMaxima::lListBytes, 16), "use more ranges"},
        {EFormatLimit::Ranges, fnMax(&CFormatMaxima::lRanges, 1), "raise --memory"},
    };
    for (const CCase &c : kCases)
        for (ECall eCall : {ECall::Plan, ECall::WholeBuild}) {
            SCOPED_TRACE(std::string(PeptideIndex::FormatLimitName(c.eLimit)) +
                         (eCall == ECall::Plan ? " plan" : " whole build"));
            // A new folder for each case and call, so that AnyIndexFile cannot find what an
            // earlier round left.
            CScratchDir dir(CScratchDir::ECwd::Enter);
            dir.WriteFasta("db", kProteins);
            CPepFilter filter;
            CPeptide2ProDatCreater creater;
            Configure(creater, filter, dir);
            // Only the Ranges case needs a split: its maximum is 1, so it takes two ranges or more
            // to pass it. The others get 1 MiB (1 << 20 bytes).
            creater.SetMaxMemorySize(c.eLimit == EFormatLimit::Ranges ? 200 : 1 << 20);
            creater.SetFormatMaxima(c.stMaxima);
            // Stays empty when nothing is thrown, which the first assertion after the call then
            // reports.
            std::string strWhat;
            suitetest::COutputCapture err(suitetest::COutputCapture::EStream::Err);
            suitetest::StdoutOf([&] {
                try {
                    if (eCall == ECall::Plan)
                        creater.PlanRanges(0);
                    else
                        creater.WritePepMassIndexs(0, 0);
                } catch (const proteomics_sdk::CFormatLimitError &e) {
                    // Caught inside the captured call, so the capture ends in the normal way. An
                    // exception of an unrelated type is not taken for a refusal and passes on.
                    strWhat = e.what();
                }
            });
            err.Stop();
            ASSERT_FALSE(strWhat.empty()) << "refused as a format limit";
            const PeptideIndex::CFormatLimit *pLimit = nullptr;
            // The figures are read after the refusal: the creater must keep them although the call
            // threw.
            for (const auto &l : creater.GetFormatLimits())
                if (l.eLimit == c.eLimit)
                    pLimit = &l;
            ASSERT_NE(pLimit, nullptr);
            EXPECT_TRUE(pLimit->Crossed());
            // The blanks on both sides make it match a whole number: without them a maximum of 5
            // would also be found in 15 or 50.
            EXPECT_NE(strWhat.find(" " + std::to_string(pLimit->lFigure) + " "), std::string::npos) << strWhat;
            EXPECT_NE(strWhat.find(" " + std::to_string(pLimit->lMaximum) + " "), std::string::npos) << strWhat;
            EXPECT_NE(strWhat.find(c.szWhat), std::string::npos) << strWhat;
            EXPECT_FALSE(AnyIndexFile(dir)) << "refused before any file";
        }
}
