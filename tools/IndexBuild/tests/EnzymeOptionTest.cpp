// The command's enzymes and filter limits are the library's: every built-in
// enzyme builds by name and digests as the library does, and --help names
// exactly what the library knows.
#include <peptideindex/testsupport/DigestedIndex.h>
#include <peptideindex/common/EnzymeTable.h>
#include <peptideindex/testsupport/IndexFiles.h>
#include <peptideindex/chemistry/PepFilter.h>
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace suitetest;
using PeptideIndex::CPepFilter;

namespace {

// Serum albumin: every built-in enzyme cuts it into peptides of 400-10000 Da.
const std::string kAlbumin =
    "MKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHRFKDLGEEHFKGLVLIAFSQYLQQCPFDEHVKLVNELTEFAKTCVADESHAGCEKSLHTLFGDELCKVASLRETYGDMAD"
    "CCEKQEPERNECFLSHKDDSPDLPKLKPDPNTLCDEFKADEKKFWGKYLYEIARRHPYFYAPELLYYANKYNGVFQECCQAEDKGACLLPKIETMREKVLASSARQRLRCAS"
    "IQKFGERALKAWSVARLSQKFPKAEFVEVTKLVTDLTKVHKECCHGDLLECADDRADLAKYICDNQDTISSKLKECCDKPLLEKSHCIAEVEKDAIPENLPPLTADFAEDKD"
    "VCKNYQEAKDAFLGSFLYEYSRRHPEYAVSVLLRLAKEYEATLEECCAKDDPHACYSTVFDKLKHLVDEPQNLIKQNCDQFEKLGEYGFQNALIVRYTRKVPQVSTPTLVEV"
    "SRSLGKVGTRCCTKPESERMPCTEDYLSLILNRLCVLHEKTPVSEKVTKCCTESLVNRRPCFSALTPDETYVPKAFDEKLFTFHADICTLPDTEKQIKKQTALVELLKHKPK"
    "ATEEQLKTVMENFVAFVDKCCAADDKEACFAVEGPKLVVSTQTALA";

} // namespace

// For each enzyme name the library reports, the command's index is read back and compared with a
// digestion done in the test itself by the library. A new library enzyme is thus covered without a
// change here.
TEST(IndexBuildEnzymes, EveryLibraryEnzymeBuildsByNameAsTheLibraryDigests)
{
    // One folder is enough for all enzymes, because the enzyme's name is part of the index file
    // names.
    CScratchDir dir;
    dir.WriteFasta("db", {kAlbumin});
    for (const std::string &strName : proteomics_sdk::EnzymeNames()) {
        SCOPED_TRACE(strName);
        CRunOptions opt;
        opt.strCwd = dir.Dir();
        opt.bMergeErr = true;
        const CRun run = RunProgram("IndexBuild", {"--quiet", "--enzyme", strName, "db.fasta"}, opt);
        ASSERT_EQ(run.nStatus, 0) << run.strOut;
        PeptideIndex::_META_HEAD head;
        // Also fills head, whose enzyme name and limits are checked against the library's
        // constants below.
        const auto vRanges = ReadIndex(dir.Dir(), "db." + strName + ".mono.meta", &head);
        EXPECT_EQ(std::string(head.cEnzyme), strName);
        proteomics_sdk::CEnzyme enzyme;
        ASSERT_TRUE(proteomics_sdk::FindEnzyme(strName, enzyme));
        const CPepFilter filter; // the command's defaults are the filter's
        const CDigestedIndex expected = DigestIndex({kAlbumin}, 0, enzyme, filter, true);
        // Two empty lists would be equal, so the comparison needs at least one peptide to mean
        // anything.
        ASSERT_FALSE(expected.vPep.empty());
        // The peptides of all ranges are brought into mass and sequence order, to match the order
        // of the expected list.
        EXPECT_EQ(Lines(ByMassAndSequence(vRanges)), Lines(expected.vPep));
        EXPECT_EQ(head.tMissCleaveSites, CPepFilter::DEFAULT_MAX_MISSED_CLVG);
        EXPECT_EQ(head.tMinLength, CPepFilter::MIN_PEP_LENGTH);
        EXPECT_EQ(head.tMaxLength, CPepFilter::MAX_PEP_LENGTH);
    }
}

TEST(IndexBuildEnzymes, HelpNamesTheLibraryEnzymesAndLimits)
{
    const CRun run = RunProgram("IndexBuild", {"--help"}, CRunOptions());
    ASSERT_EQ(run.nStatus, 0);
    std::string strList;
    // Joins the names in the library's own order; the help text must list them in that same order.
    for (const std::string &strName : proteomics_sdk::EnzymeNames())
        strList += (strList.empty() ? "" : ", ") + strName;
    // Searched with its column blanks and line end, so an enzyme missing from the list or added
    // behind it fails the test.
    EXPECT_NE(run.strOut.find("--enzyme NAME         " + strList + " (default " +
                              proteomics_sdk::DefaultEnzyme().m_strName + ")\n"),
              std::string::npos)
        << run.strOut;
    // The limits are written out here, so changing a filter constant means changing this text too.
    EXPECT_NE(run.strOut.find("peptide length, 4..100 (default 4 and 100)"), std::string::npos);
    EXPECT_NE(run.strOut.find("residue mass, 400..10000 (default 400 and 10000)"), std::string::npos);
}
