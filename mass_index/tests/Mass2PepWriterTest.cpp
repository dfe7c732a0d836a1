// The mass-to-peptide writer on hand-made indexes: file contents, counter
// lines, meta counts, and what it does with damaged input or a full disk.
#include <peptideindex/testsupport/FailureCapture.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include "Mass2PepTestUtil.h"
#include <peptideindex/mass_index/MMapMass2PepIndexWriter.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/testsupport/ScratchDir.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <random>
#include <sys/resource.h>

using namespace m2ptest;
using namespace suitetest;
using PeptideIndex::CMass2PepIndexWriter;

namespace {

// What one writer run printed, one string per stream, so that a test can compare both with exact
// text.
struct CWriteResult {
    std::string strOut, strErr;
};

// Runs one whole write, from the factory to Close(), with both output streams captured. A failure
// is not caught here, so it ends the calling test. The text is taken before the writer is
// destroyed, so the result holds nothing its destructor prints.
CWriteResult Write(const std::string &strDir, const std::string &strMeta)
{
    std::unique_ptr<CMass2PepIndexWriter> pWriter(PeptideIndex::CMass2PepFactory().GetWriter(PeptideIndex::Mass2pep_Writer_Map));
    COutputCapture out(COutputCapture::EStream::Out), err(COutputCapture::EStream::Err);
    pWriter->Open(strDir, strMeta);
    pWriter->WriteIndex();
    pWriter->Close();
    return {out.Stop(), err.Stop()};
}

// Counterpart of Write() for runs that should fail: returns the text of the failure and, when pErr
// is given, what went to the error stream. Standard output is captured and dropped.
std::string FailureText(const std::string &strDir, const std::string &strMeta, std::string *pErr = nullptr)
{
    COutputCapture quiet(COutputCapture::EStream::Out);
    // The writer goes inside, so what its destructor writes is captured too.
    const CFailure failure = CatchFailure([&] {
        std::unique_ptr<CMass2PepIndexWriter> pWriter(
            PeptideIndex::CMass2PepFactory().GetWriter(PeptideIndex::Mass2pep_Writer_Map));
        pWriter->Open(strDir, strMeta);
        pWriter->WriteIndex();
    });
    if (pErr)
        *pErr = failure.strErr;
    return failure.strWhat;
}

// Reads the meta file back from disk, so the counts compared are the stored ones and not the
// writer's own.
PeptideIndex::CMetaReader LoadMeta(const std::string &strDir, const std::string &strMeta)
{
    PeptideIndex::CMetaReader meta;
    {
        COutputCapture quiet(COutputCapture::EStream::Err);
        meta.Load(strDir, strMeta);
    }
    // The file is closed before the reader is returned by value; callers use only the loaded head
    // and items.
    meta.CloseFile();
    return meta;
}

// The pair as a multimap from mass to identifier yields it: entries sorted by
// mass, equal masses in insertion order, a mass of 0 never indexed.
std::pair<std::string, std::string> ReferencePair(const std::vector<uint32_t> &vtMass, uint32_t tFirstID)
{
    // std::multimap keeps equal keys in insertion order, which gives the ascending identifiers
    // within one mass.
    std::multimap<uint32_t, uint32_t> map;
    for (size_t i = 0; i < vtMass.size(); ++i)
        map.emplace(vtMass[i], tFirstID + static_cast<uint32_t>(i));
    std::vector<uint32_t> vtIdx, vtDat;
    // With tPrev starting at 0, the first non-zero mass differs from it and opens an idx entry.
    // The masses passed in by the random test are 40000000 or more.
    uint32_t tPrev = 0, tPos = 0;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->first != tPrev) {
            tPrev = it->first;
            vtIdx.push_back(it->first);
            vtIdx.push_back(tPos);
            // The next mass starts after all identifiers of this one: for 500, 500, 700 the
            // position goes from 0 to 2, giving the idx values 500, 0, 700, 2.
            tPos += static_cast<uint32_t>(map.count(it->first));
        }
        vtDat.push_back(it->second);
    }
    return {U32s(vtIdx), U32s(vtDat)};
}

} // namespace

TEST(Mass2PepWriter, TwoDatFilesGiveEntriesListingsCountersAndMetaCounts)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    const std::string strMeta = WriteIndex(dir.Dir(), {{{500, 500, 700}, 0, 1000}, {{700, 900}, 1000, 2000}});
    CWriteResult res = Write(dir.Dir(), strMeta);

    // Each idx entry is a mass and the position of its first identifier in the dat file: 500 owns
    // positions 0 and 1, so 700 starts at 2.
    EXPECT_EQ(ReadFile(dir.Dir() + "db.Trypsin.mono.0.mass2pep.idx"), U32s({500, 0, 700, 2}));
    EXPECT_EQ(ReadFile(dir.Dir() + "db.Trypsin.mono.0.mass2pep.dat"), U32s({0, 1, 2}));
    EXPECT_EQ(ReadFile(dir.Dir() + "db.Trypsin.mono.1.mass2pep.idx"), U32s({700, 0, 900, 1})); // positions restart
    EXPECT_EQ(ReadFile(dir.Dir() + "db.Trypsin.mono.1.mass2pep.dat"), U32s({3, 4}));          // identifiers go on
    // The listings describe the last dat file.
    EXPECT_EQ(ReadFile(dir.Dir() + "idx.txt"), "700,0\n900,1\n");
    EXPECT_EQ(ReadFile(dir.Dir() + "id.txt"), "3\n4\n");
    // Dat file 0 gives 0 to 2, one line for each of its three records, then 1 and 2 for its two
    // distinct masses. The report "index: 558 0" ends without a newline, so the first counter of
    // dat file 1, again 0, follows it directly.
    EXPECT_EQ(res.strOut, "0\n1\n2\n1\n2\nindex: 558 00\n1\n1\n2\nindex: 558 1");
    EXPECT_EQ(res.strErr, "");

    PeptideIndex::CMetaReader meta = LoadMeta(dir.Dir(), strMeta);
    // The head holds the sum over the dat files, 2 + 2. Mass 700 occurs in both and is counted
    // twice, though there are only three different masses overall.
    EXPECT_EQ(meta.GetMetaHead().tUniqueMassNum, 4u);
    EXPECT_EQ(meta.GetMetaItems()[0].tUniqueMassNum, 2u);
    EXPECT_EQ(meta.GetMetaItems()[1].tUniqueMassNum, 2u);
    for (const char *sz : {".meta", ".meta.txt"}) // nothing else of the meta file changes
        EXPECT_FALSE(ReadFile(dir.Dir() + "db.Trypsin.mono" + sz).empty());
}

TEST(Mass2PepWriter, RecordKindsAndMassKindsGiveTheSameEntries)
{
    // The stem depends on the mass kind alone: both record kinds must lead to the same pair of
    // file names.
    struct Case {
        bool bMono, bPep2Pro;
        const char *szOut; // stem of the written pair
    };
    for (const Case &c : {Case{true, true, "db.Trypsin.mono.0"}, Case{true, false, "db.Trypsin.mono.0"},
                          Case{false, true, "db.Trypsin.average.0"}, Case{false, false, "db.Trypsin.average.0"}}) {
        SCOPED_TRACE(std::string(c.szOut) + (c.bPep2Pro ? " extended" : " peptide-only"));
        // A new directory for each case, since two cases write the same names and a leftover pair
        // could hide a failed write.
        CScratchDir dir(CScratchDir::ECwd::Enter);
        const std::string strMeta = WriteIndex(dir.Dir(), {{{410, 410, 410, 555, 600, 600}}}, c.bMono, c.bPep2Pro);
        Write(dir.Dir(), strMeta);
        // Runs of three, one and two equal masses start at positions 0, 3 and 4.
        EXPECT_EQ(ReadFile(dir.Dir() + c.szOut + ".mass2pep.idx"), U32s({410, 0, 555, 3, 600, 4}));
        EXPECT_EQ(ReadFile(dir.Dir() + c.szOut + ".mass2pep.dat"), U32s({0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(LoadMeta(dir.Dir(), strMeta).GetMetaHead().tUniqueMassNum, 3u);
    }
}

TEST(Mass2PepWriter, StreamingPassEqualsTheMultimapConstruction)
{
    // A fixed seed gives the same masses in each run, so the case number in a failure message is
    // enough to repeat it.
    std::mt19937 rng(7);
    for (int nCase = 0; nCase < 20; ++nCase) {
        std::vector<CDat> vDat(1 + rng() % 3);
        for (CDat &dat : vDat) {
            // The size runs from 0 to 399, so a dat file without records can occur as well.
            dat.vtMass.resize(rng() % 400);
            const uint32_t tSpread = 1 + rng() % 300; // small spreads give long runs of equal masses
            for (uint32_t &t : dat.vtMass)
                t = 40000000 + rng() % tSpread;
            // The writer takes records in ascending mass only; unsorted ones are a failure, as the
            // damaged input test shows.
            std::sort(dat.vtMass.begin(), dat.vtMass.end());
        }
        CScratchDir dir(CScratchDir::ECwd::Enter);
        Write(dir.Dir(), WriteIndex(dir.Dir(), vDat));
        // Identifiers run on from one dat file to the next while idx positions restart, so the
        // reference needs the number of records in the files before.
        uint32_t tFirst = 0;
        for (size_t d = 0; d < vDat.size(); ++d) {
            auto ref = ReferencePair(vDat[d].vtMass, tFirst);
            const std::string strStem = dir.Dir() + "db.Trypsin.mono." + std::to_string(d);
            EXPECT_EQ(ReadFile(strStem + ".mass2pep.idx"), ref.first) << "case " << nCase << " dat " << d;
            EXPECT_EQ(ReadFile(strStem + ".mass2pep.dat"), ref.second) << "case " << nCase << " dat " << d;
            tFirst += static_cast<uint32_t>(vDat[d].vtMass.size());
        }
    }
}

TEST(Mass2PepWriter, DamagedInputFailsClearlyWithoutWritingTheError)
{
    struct Case {
        const char *szName;
        std::function<void(const std::string &)> fnDamage;
        const char *szExpect;
    };
    // Only the second dat file is damaged, so the first is finished before the failure and its
    // survival can be checked.
    const std::string strRec1 = "db.Trypsin.mono.1.pep.ex.dat";
    // The byte counts rest on records of 19 bytes, two to a file: the shortened file keeps the
    // first record and 7 bytes of the second.
    const std::vector<Case> vCases = {
        {"missing record file", [&](const std::string &d) { std::remove((d + strRec1).c_str()); },
         "at CMMapMass2PepIndexWriter::_WriteIndex() Can't open file!"},
        {"record file cut short",
         [&](const std::string &d) { WriteFile(d + strRec1, ReadFile(d + strRec1).substr(0, 19 + 7)); },
         "at CMMapMass2PepIndexWriter::_WriteIndex() Record file shorter than its meta item says!"},
        {"records out of mass order",
         [&](const std::string &d) {
             // Swapping the two 19-byte records puts mass 900 before 700 and leaves the file
             // length unchanged, so the length check cannot be what fails.
             std::string s = ReadFile(d + strRec1);
             WriteFile(d + strRec1, s.substr(19, 19) + s.substr(0, 19));
         },
         "at CMMapMass2PepIndexWriter::_WritePep2Map() Records are not sorted by mass!"},
    };
    for (const Case &c : vCases) {
        SCOPED_TRACE(c.szName);
        CScratchDir dir(CScratchDir::ECwd::Enter);
        const std::string strMeta = WriteIndex(dir.Dir(), {{{500, 600}}, {{700, 900}}});
        c.fnDamage(dir.Dir());
        std::string strErr;
        const std::string strText = FailureText(dir.Dir(), strMeta, &strErr);
        // The innermost failure first, then the guarding level.
        const size_t tInner = strText.find(c.szExpect);
        EXPECT_NE(tInner, std::string::npos) << strText;
        EXPECT_GT(strText.find("at CMMapMass2PepIndexWriter::WriteIndex() \n"), tInner) << strText;
        EXPECT_NE(strText.find(strRec1), std::string::npos) << "names the file: " << strText;
        // The failure travels in the exception alone; nothing may be printed on the way, not even
        // by the destructor.
        EXPECT_EQ(strErr, "");
        // Dat file 0 stays written and counted; dat file 1 has no pair and no count.
        PeptideIndex::CMetaReader meta = LoadMeta(dir.Dir(), strMeta);
        EXPECT_EQ(meta.GetMetaItems()[0].tUniqueMassNum, 2u);
        EXPECT_EQ(meta.GetMetaItems()[1].tUniqueMassNum, 0u);
        // The total covers the finished dat file only, so head and items still agree after the
        // failure.
        EXPECT_EQ(meta.GetMetaHead().tUniqueMassNum, 2u);
        EXPECT_TRUE(Exists(dir.Dir() + "db.Trypsin.mono.0.mass2pep.dat"));
        // Neither the final names nor the .part names may remain, or a later reader could take
        // half a pair for a whole one.
        for (const char *sz : {".mass2pep.idx", ".mass2pep.dat", ".mass2pep.idx.part", ".mass2pep.dat.part"})
            EXPECT_FALSE(Exists(dir.Dir() + "db.Trypsin.mono.1" + sz)) << sz;
    }
}

// Failure before any index data is read: the text must name both the meta reader and the writer's
// Open() level around it.
TEST(Mass2PepWriter, MetaFileThatCannotBeLoadedFailsInOpen)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    const std::string strText = FailureText(dir.Dir(), "absent.Trypsin.mono.meta");
    EXPECT_NE(strText.find("at CMetaReader::Load()"), std::string::npos) << strText;
    EXPECT_NE(strText.find("at CMMapMass2PepIndexWriter::Open() \n"), std::string::npos) << strText;
}

TEST(Mass2PepWriter, FullDiskLeavesNoShortFileAndNoCount)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    // 64 different masses give 64 idx entries of 8 bytes and 64 identifiers of 4 bytes, so both
    // files exceed the limit set below.
    std::vector<uint32_t> vtMass(64);
    for (size_t i = 0; i < vtMass.size(); ++i)
        vtMass[i] = 50000000 + static_cast<uint32_t>(i);
    // The input is written before the limit is lowered, so that only the writer under test runs
    // into it.
    const std::string strMeta = WriteIndex(dir.Dir(), {{vtMass}});
    // A file size limit stands in for a full disk: writes past it fail (EFBIG).
    std::string strText;
    {
        // By default SIGXFSZ ends the process. Ignored, it lets the write call return an error
        // that the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // put back without special rights.
        rlimit lim = old;
        lim.rlim_cur = 200; // the dat file needs 256 bytes, the idx file 512
        setrlimit(RLIMIT_FSIZE, &lim);
        strText = FailureText(dir.Dir(), strMeta);
        // The limit holds for the whole process and is lifted before the checks, as later writes
        // would fail too. FailureText() catches the writer's failure, so this line is reached.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    EXPECT_NE(strText.find("Can't write file!"), std::string::npos) << strText;
    EXPECT_NE(strText.find("strError = "), std::string::npos) << strText;
    for (const char *sz : {".mass2pep.idx", ".mass2pep.dat", ".mass2pep.idx.part", ".mass2pep.dat.part"})
        EXPECT_FALSE(Exists(dir.Dir() + "db.Trypsin.mono.0" + sz)) << sz;
    EXPECT_EQ(LoadMeta(dir.Dir(), strMeta).GetMetaItems()[0].tUniqueMassNum, 0u);
}

// Uses the concrete writer with its text output switched off, then deletes it through the base
// class. Close() is not called, so the destructor follows WriteIndex() directly.
TEST(Mass2PepWriter, SwitchesProgressAndDestructionThroughTheInterface)
{
    CScratchDir dir(CScratchDir::ECwd::Enter);
    const std::string strMeta = WriteIndex(dir.Dir(), {{{500, 500, 700}}, {{800}}});
    auto *pWriter = new PeptideIndex::CMMapMass2PepIndexWriter();
    pWriter->SetCounterLines(false);
    pWriter->SetListings(false);
    std::vector<std::string> vstrProgress;
    pWriter->SetProgress([&](int n, int nNum, uint32_t tRec, uint32_t tMass) {
        vstrProgress.push_back(std::to_string(n) + "/" + std::to_string(nNum) + " " + std::to_string(tRec) + " " +
                               std::to_string(tMass));
    });
    testing::internal::CaptureStdout();
    pWriter->Open(dir.Dir(), strMeta);
    pWriter->WriteIndex();
    const std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(strOut, "index: 558 0index: 558 1"); // the meta file's own report stays
    // One call for each dat file: its number from 0, the number of files, its records and its
    // distinct masses. The first has three records but two masses.
    EXPECT_EQ(vstrProgress, (std::vector<std::string>{"0/2 3 2", "1/2 1 1"}));
    EXPECT_FALSE(Exists(dir.Dir() + "idx.txt"));
    // The writer's own total, 2 + 1 distinct masses, summed over the dat files like the count in
    // the meta head.
    EXPECT_EQ(pWriter->GetMassNum(), 3u);
    CMass2PepIndexWriter *pBase = pWriter; // the derived destructor must run (checked under the sanitizers)
    delete pBase;
}
