/*
 * Builds a peptide index without protein lists, one mass range at a time. Load opens the meta data
 * and the protein reader; WritePepMassIndexs then cuts the filter's window into ranges, by counted
 * peptides in flow 1 and by a fixed width otherwise. Both flows end in _BuildRanges, which narrows
 * the shared filter to each range, digests the proteins into m_vsDatBlock, sorts, marks one record
 * per distinct peptide and writes the marked ones. The totals and the meta file come last, from
 * the items the ranges left behind.
 */
#include "PeptideDatCreater.h"

#include "BuildSettings.h"
#include "DigestSimulator.h"
#include "ErrInfo.h"
#include "Failures.h"
#include "IndexFile.h"
#include "IndexFileNames.h"
#include "IndexSource.h"
#include "IndexRecordIO.h"
#include "MassPartition.h"
#include "MassSort.h"
#include "PepCalcFunc.h"
#include "ProteinLoader.h"
#include "SortPep.h"
#include "WorkDir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::ThrowErr;

namespace PeptideIndex {

// Null until the first Load, which WritePepMassIndexs checks. SortPep and the duplicate test read
// letters through it, so it must stay the reader that the records were digested from.
ProteinIndex::CRandomReader *proLoader = nullptr;

namespace {
const char *const kClass = "CPeptideDatCreater";

// An empty path selects the default masses of CPepCalcFunc. Counting and generation both come
// through here, so they weigh peptides alike.
CPepCalcFunc MakeCalc(const std::string &strAAPath)
{
    return strAAPath.empty() ? CPepCalcFunc() : CPepCalcFunc(strAAPath);
}
} // namespace

CPeptideDatCreater::CPeptideDatCreater() = default;
CPeptideDatCreater::~CPeptideDatCreater() = default;

bool CPeptideDatCreater::Load(const char *szWorkDir, const char *szDBName, const char *szEnzymeName, bool bMono,
                              ProteinIndex::ProteinRandomReaderType eType)
{
    m_CMetaCreater.Load(szWorkDir ? szWorkDir : "", szDBName ? szDBName : "", szEnzymeName ? szEnzymeName : "");
    m_CMetaCreater.SetMono(bMono);
    // Normalised like the meta file's directory, so the range files land beside it.
    m_strWorkDir = ProteinIndex::NormaliseWorkDir(szWorkDir);
    // Opened under the name in the meta head, so the meta creator must have loaded before this.
    ReplaceProteinLoader(proLoader, m_factory, eType, szWorkDir ? szWorkDir : "", m_CMetaCreater.GetMetaHead().cDBName);
    return true;
}

const ProteinIndex::CRandomReader *CPeptideDatCreater::GetProteinReader() const
{
    return proLoader;
}

// Runs the chosen flow, then sums its range items into the meta head. Any nDatFlow other than 1
// takes the fixed-width flow.
bool CPeptideDatCreater::WritePepMassIndexs(int nDatFlow)
{
    if (!m_pFilter || !proLoader)
        ThrowErr(CErrInfo(kClass, "WritePepMassIndexs", "Pointers should not be none!"));
    m_lWeightless = 0;
    if (nDatFlow == 1)
        WritePepMassDatsFlow1();
    else
        WritePepMassDatsFlow0();
    // Summed after the flow, as _BuildRanges appends the items: ranges with 100 distinct of 150
    // and 40 distinct of 60 give 140 and 210.
    uint64_t lUnique = 0, lPep = 0;
    for (const _META_ITEM &item : m_CMetaCreater.GetMetaItems()) {
        lUnique += item.tUniquePepSQNum;
        lPep += item.tPepSQNum;
    }
    m_CMetaCreater.SetMultiplier(m_tMultiplier);
    m_CMetaCreater.SetIdxNum(static_cast<uint8_t>(m_CMetaCreater.GetMetaItems().size()));
    m_CMetaCreater.SetPepSQNum(static_cast<uint32_t>(lUnique));
    m_CMetaCreater.SetRPepSQNum(static_cast<uint32_t>(lPep));
    m_CMetaCreater.SetMinPepLength(m_pFilter->GetMinPepLength());
    m_CMetaCreater.SetMaxPepLength(m_pFilter->GetMaxPepLength());
    // Matches the fixed 3 that _GenerateRePeptides passes to the digest; the two must change
    // together.
    m_CMetaCreater.SetMissCleaves(3);
    m_CMetaCreater.SetPep2Pro(false);
    // The database the index refers to, then the meta file that makes the index whole.
    const std::string strMeta = MetaFileName(IndexStem(m_CMetaCreater.GetWorkDir(), m_CMetaCreater.GetMetaHead()));
    // Generation digests specifically, monoisotopically, with up to 3 missed
    // cleavages and no initiator-methionine step, whatever else was set.
    const _META_HEAD &stHead = m_CMetaCreater.GetMetaHead();
    CBuildSettings settings;
    settings.enzyme = m_enzyme;
    settings.tMissed = 3;
    settings.tMinLen = m_pFilter->GetMinPepLength();
    settings.tMaxLen = m_pFilter->GetMaxPepLength();
    // Read from the head and not from the filter, which _BuildRanges leaves narrowed to the last
    // range: with bounds 500, 1500 and 6000 the filter ends at 1500 to 6000, while the head still
    // says 500 to 6000.
    settings.lfMinMass = double(stHead.tMinMass) / m_tMultiplier;
    settings.lfMaxMass = double(stHead.tMaxMass) / m_tMultiplier;
    settings.bMetRemoval = false;
    settings.bProteinLists = false;
    settings.bSkipWeightless = m_bSkipWeightless;
    settings.strAAPath = m_strAAListPath;
    settings.strDatabaseFile = DatabaseFileName(*proLoader);
    WriteIndexSource(strMeta, stHead.cDBName, *proLoader, settings.Describe());
    m_CMetaCreater.WriteMeta();
    return true;
}

// Counts peptides per mass bin in one pass over the proteins, then cuts the bins into ranges by
// the memory budget. Runs before _BuildRanges touches the index files, so a crossed limit stops
// the build with these unchanged.
void CPeptideDatCreater::_ComputeMassRange()
{
    const double lfMin = m_pFilter->GetMinPepMass(), lfMax = m_pFilter->GetMaxPepMass();
    uint32_t tSpan = static_cast<uint32_t>(lfMax - lfMin);
    // assign starts the counts afresh, so a repeated build does not add to the old ones.
    m_vtPepNum.assign(static_cast<size_t>((tSpan * m_tMultiplier) >> m_tBinShift) + 1, 0u);
    CDigestSimulator digest;
    digest.SetSkipWeightless(m_bSkipWeightless);
    CPepCalcFunc calc = MakeCalc(m_strAAListPath);
    std::string strSQ;
    for (size_t i = 0; i < proLoader->GetProteinNum(); ++i) {
        proLoader->ReadProteinSQ(strSQ, i);
        digest.ComputeSemiPepNumAtEachMassBin(strSQ, m_enzyme, calc, true, m_pFilter->GetMaxMissedClvg(), m_pFilter,
                                              m_vtPepNum, m_tBinShift);
    }
    CMassPartition rule;
    rule.lfMinMass = lfMin;
    rule.lfMaxMass = lfMax;
    rule.tBinShift = m_tBinShift;
    rule.tMultiplier = m_tMultiplier;
    rule.tBudgetBytes = m_tMaxMemorySize;
    rule.tRecordBytes = sizeof(_PEP_INFO);
    rule.tSlack = 0;
    rule.eCarry = BinCarry::Restart;
    rule.eRounding = BoundRounding::WholeDaltons;
    m_vdfMassRange = PartitionMassBins(m_vtPepNum, rule);
    // No protein lists here, and the ranges are counted as they are cut.
    CFormatFigures st;
    st.lResidueSpace = proLoader->GetSQBufferSize();
    for (uint32_t t : m_vtPepNum)
        st.lPeptides += t;
    // The first crossed limit in list order is thrown, residue space before peptides. The number
    // of ranges is tested in _BuildRanges instead.
    for (const CFormatLimit &stLimit : CheckFormatLimits(st, m_stMaxima))
        if ((stLimit.eLimit == EFormatLimit::ResidueSpace || stLimit.eLimit == EFormatLimit::Peptides) &&
            stLimit.Crossed())
            proteomics_sdk::ThrowErrAs<proteomics_sdk::CFormatLimitError>(
                CErrInfo(kClass, "_ComputeMassRange", DescribeCrossedLimit(stLimit)));
}

// A rough figure, not a count: 20,000 proteins with 2 missed cleavages give 2,000,000 records, or
// 100,000,000 for cleave way 1. With 0 missed cleavages it is 0, which the fixed-width flow treats
// as fitting in one range. The cast comes first so that the product is formed in 64 bits.
uint64_t CPeptideDatCreater::_ComputeReserveSize() const
{
    return static_cast<uint64_t>(proLoader->GetProteinNum()) * m_pFilter->GetMaxMissedClvg() *
           (m_tCleaveWay == 1 ? 2500 : 50);
}

// Expects ascending bounds in m_vdfMassRange, where n + 1 bounds make n ranges; with no bounds the
// loop does nothing. Leaves the filter set to the last range, so callers must save the full window
// beforehand.
void CPeptideDatCreater::_BuildRanges()
{
    if (m_vdfMassRange.size() > MAX_DAT_NUM + 1) {
        CErrInfo err(kClass, "WritePepMassIndexs", "Too many mass ranges for one index; raise the memory budget!");
        err.Append(ErrNum("tRangeNum = ", static_cast<long long>(m_vdfMassRange.size() - 1)));
        ThrowErr(err);
    }
    // The old meta files go before the first range file is rewritten, so an interrupted build does
    // not leave them describing a mix of old and new ranges.
    RemoveMetaFiles(IndexStem(m_strWorkDir, m_CMetaCreater.GetMetaHead()));
    for (size_t i = 0; i + 1 < m_vdfMassRange.size(); ++i) {
        m_pFilter->SetMinPepMass(m_vdfMassRange[i]);
        m_pFilter->SetMaxPepMass(m_vdfMassRange[i + 1]);
        m_stMetaItem = _META_ITEM();
        m_stMetaItem.tMinMass = static_cast<uint32_t>(m_pFilter->GetMinPepMass() * m_tMultiplier);
        m_stMetaItem.tMaxMass = static_cast<uint32_t>(m_pFilter->GetMaxPepMass() * m_tMultiplier);
        WritePepMassDat(static_cast<uint32_t>(i));
        // Appended after WritePepMassDat, which fills in the item's two peptide counts.
        m_CMetaCreater.AppendMetaItem(m_stMetaItem);
        // clear keeps the capacity, so the next range reuses the same memory.
        m_vsDatBlock.clear();
    }
}

bool CPeptideDatCreater::WritePepMassDatsFlow1()
{
    // The full window goes into the head now, because _BuildRanges will overwrite the filter's
    // masses.
    m_CMetaCreater.SetMinPepMass(static_cast<uint32_t>(m_pFilter->GetMinPepMass() * m_tMultiplier));
    m_CMetaCreater.SetMaxPepMass(static_cast<uint32_t>(m_pFilter->GetMaxPepMass() * m_tMultiplier));
    _ComputeMassRange();
    _BuildRanges();
    return true;
}

bool CPeptideDatCreater::WritePepMassDatsFlow0()
{
    const double lfMin = m_pFilter->GetMinPepMass(), lfMax = m_pFilter->GetMaxPepMass();
    m_CMetaCreater.SetMinPepMass(static_cast<uint32_t>(lfMin * m_tMultiplier));
    m_CMetaCreater.SetMaxPepMass(static_cast<uint32_t>(lfMax * m_tMultiplier));
    m_vdfMassRange.clear();
    // Written as a negation so that NaN is caught along with zero and negative maxima; no range is
    // built then.
    if (!(lfMax > 0))
        return true;
    const uint64_t lReserve = _ComputeReserveSize();
    const double lfWidth = m_dfMassRange;
    // One range serves when the estimate fits the budget, and also when the width is zero,
    // negative or NaN and cannot divide the window.
    if (lReserve * sizeof(_PEP_INFO) <= m_tMaxMemorySize || !(lfWidth > 0)) {
        m_vsDatBlock.reserve(static_cast<size_t>(std::min<uint64_t>(lReserve, m_tMaxMemorySize / sizeof(_PEP_INFO))));
        m_vdfMassRange = {lfMin, lfMax};
    } else {
        m_vsDatBlock.reserve(m_tMaxMemorySize / sizeof(_PEP_INFO));
        // Upper bounds at multiples of the width; the first range starts at the
        // filter's minimum, which is the lightest mass the filter accepts.
        m_vdfMassRange.push_back(lfMin);
        // With a minimum of 600, a maximum of 2500 and a width of 1000 the bounds are 600, 1000,
        // 2000 and 2500. The + 1 keeps a minimum that is itself a multiple from giving an empty
        // first range: 1000 leads to 2000.
        double lfUpper = (std::floor(lfMin / lfWidth) + 1) * lfWidth;
        // The size test ends the loop for a very small width. It lets the list reach MAX_DAT_NUM +
        // 2 bounds, one past what _BuildRanges accepts, so that method reports the excess.
        while (m_vdfMassRange.back() < lfMax && m_vdfMassRange.size() <= MAX_DAT_NUM + 1) {
            m_vdfMassRange.push_back(std::min(lfUpper, lfMax));
            lfUpper += lfWidth;
        }
    }
    _BuildRanges();
    return true;
}

void CPeptideDatCreater::_GenerateRePeptides()
{
    CDigestSimulator digest;
    digest.SetSkipWeightless(m_bSkipWeightless);
    CPepCalcFunc calc = MakeCalc(m_strAAListPath);
    std::string strSQ;
    for (size_t i = 0; i < proLoader->GetProteinNum(); ++i) {
        proLoader->ReadProteinSQ(strSQ, i);
        digest.DigestPros1(strSQ, m_enzyme, calc, true, 3, m_pFilter, m_vsDatBlock,
                           static_cast<uint32_t>(proLoader->GetProteinPos(i) + 8));
    }
    // Adds up over the ranges; WritePepMassIndexs sets it to 0 at the start of a build.
    m_lWeightless += digest.GetWeightlessPeptides();
    // Counts each generated copy, duplicates included.
    m_stMetaItem.tPepSQNum = static_cast<uint32_t>(m_vsDatBlock.size());
}

// Erases nothing: it sets PEP_UNIQUE_MARK on the first record of each run of equal peptides, so
// the block must already be sorted to bring copies together. Sorted peptides A, A, B get marks on
// the first and third, and the count is 2.
bool CPeptideDatCreater::_DeleteRePeptides()
{
    if (m_vsDatBlock.empty()) {
        std::cout << "No peptide here in m_vsDatBlock!" << std::endl;
        return false;
    }
    size_t tRep = 0;
    m_vsDatBlock[0].cMiss |= PEP_UNIQUE_MARK;
    uint32_t tUnique = 1;
    for (size_t k = 1; k < m_vsDatBlock.size(); ++k) {
        const _PEP_INFO &rep = m_vsDatBlock[tRep];
        _PEP_INFO &rec = m_vsDatBlock[k];
        // Equal mass alone is not enough, since peptides with the same letters in another order
        // weigh the same. Testing the mass first spares the letter comparison for most neighbours
        // that differ.
        if (rec.tMass == rep.tMass && ComparePepSQ(proLoader, rep.tPos, rep.cLen, rec.tPos, rec.cLen) == 0)
            continue;
        rec.cMiss |= PEP_UNIQUE_MARK;
        tRep = k;
        ++tUnique;
    }
    m_stMetaItem.tUniquePepSQNum = tUnique;
    return true;
}

void CPeptideDatCreater::_OutPutPeptideSQ(const std::string &strFileName, const std::string &strFormat,
                                          bool bUniqueOnly)
{
    CIndexFile file;
    file.Open(strFileName, strFormat.c_str());
    std::string strSQ;
    char buf[512];
    for (const _PEP_INFO &rec : m_vsDatBlock) {
        if (bUniqueOnly && !(rec.cMiss & PEP_UNIQUE_MARK))
            continue;
        proLoader->ReadPepSQ(strSQ, rec.tPos, rec.cLen);
        // The buffer is ample: a 32-bit mass takes at most 10 digits and an 8-bit length allows
        // 255 letters, so with two tabs and the newline a line has at most 268 characters.
        int n = std::snprintf(buf, sizeof buf, "%lu\t\t%s\n", static_cast<unsigned long>(rec.tMass), strSQ.c_str());
        file.Write(buf, static_cast<size_t>(n));
    }
    file.Close();
}

// Gathers the marked records in memory and hands them over in one write, in sorted order. Needs
// the marks from _DeleteRePeptides.
void CPeptideDatCreater::_AppendMarked(CIndexFile &file)
{
    std::vector<unsigned char> vcBuf;
    for (const _PEP_INFO &rec : m_vsDatBlock)
        if (rec.cMiss & PEP_UNIQUE_MARK)
            AppendPepInfo(vcBuf, rec);
    file.Write(vcBuf.data(), vcBuf.size());
}

bool CPeptideDatCreater::WritePepMassDat(uint32_t tDatNum)
{
    CIndexFile file;
    file.Open(RangeFileName(IndexStem(m_strWorkDir, m_CMetaCreater.GetMetaHead()), tDatNum, ERangeFile::Pep), "wb");
    _GenerateRePeptides();
    // Copies of one peptide compare equal here, so the order does not fix which copy comes first
    // and gets the mark.
    SortByMass(m_vsDatBlock, SortPep());
    // The result is not used: a range without peptides still gets its file and its meta item.
    _DeleteRePeptides();
    if (m_bOutTxt)
        _OutPutPeptideSQ("NP.txt", "w", true);
    _AppendMarked(file);
    file.Close();
    return true;
}

} // namespace PeptideIndex
