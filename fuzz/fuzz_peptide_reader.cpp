// Both peptide readers on the fixture index with one file (meta, records or
// protein lists) replaced by the input; the selector byte is described in
// Selectors.h. Each reader asks every identifier (and one beyond) in both
// record families, the protein list of every peptide and the mass lookups.
//
// The oracle is differential: each question must fail (std::runtime_error) or
// get exactly the undamaged index's answer, and both readers must agree.
// Independent of that, every success must be right by the records:
//  - Open only succeeds on consistent files (counts, sizes, a database name
//    inside the work folder);
//  - a peptide is residues inside the length window that weigh its mass; they
//    come from the protein its record names and, in extended form, carry that
//    protein's flanks;
//  - a protein list is non-empty, ascending, within the database and names
//    proteins holding the peptide, its own protein first;
//  - GetIDByMass follows its rule over the stored masses it answers from: the
//    answer's and the next one's (a lookup reads only its bisection and one
//    bucket, so masses out of order elsewhere need not fail it).
// What no reader can see is let past where it is compared (see Agrees).
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/common/MassUnit.h>
#include "FuzzSupport.h"
#include <peptideindex/SeqStore/MemoryRandomReader.h>
#include <peptideindex/chemistry/PepCalcFunc.h>
#include <peptideindex/read/PeptideDatReaderBase.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include "Selectors.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

using namespace PeptideIndex;

namespace {

const uint32_t MASSES[] = {0, 1, 400, 500, 700, 800, 1000, 1200, 1500, 2000, 3000, 42949, 42950, 100000};

// The fixture's length window.
constexpr unsigned MIN_LEN = 4, MAX_LEN = 100;

std::string Folder(bool bPeptideOnly) { return bPeptideOnly ? "pep/" : "ex/"; }

// The scratch copy: <scratch>/ex/, <scratch>/pep/ and a database in <scratch>
// itself, where a name starting with "../" would find it.
std::string IndexDir(bool bPeptideOnly)
{
    static const bool bCopied = [] {
        for (bool b : {false, true})
            fuzz::CopyFolder(fuzz::FixtureDir() + Folder(b), fuzz::CScratch::Dir() + Folder(b));
        fuzz::CopyFile(fuzz::FixtureDir() + "ex/tiny.fasta", fuzz::CScratch::Dir() + "tiny.fasta");
        return true;
    }();
    (void)bCopied;
    return fuzz::CScratch::Dir() + Folder(bPeptideOnly);
}

const ProteinIndex::CMemoryRandomReader &Store()
{
    static ProteinIndex::CMemoryRandomReader store;
    static const bool bOpen = (store.Open(fuzz::FixtureDir() + "ex/", "tiny"), true);
    (void)bOpen;
    return store;
}

std::string Protein(uint32_t tProID)
{
    std::string str;
    Store().ReadProteinSQ(str, tProID);
    return str;
}

// The residue masses the fixture's source file records, by letter.
const std::vector<double> &RecordedMasses()
{
    static const std::vector<double> vlf = [] {
        std::ifstream in(fuzz::FixtureDir() + "ex/" + fuzz::SEED_META + ".source");
        std::string strLine;
        std::vector<double> v(256, -1);
        while (std::getline(in, strLine)) {
            if (strLine.rfind("aa_masses = ", 0) != 0)
                continue;
            std::istringstream items(strLine.substr(12));
            std::string strItem;
            while (items >> strItem)
                v[static_cast<unsigned char>(strItem[0])] = std::stod(strItem.substr(2));
        }
        for (char c = 'A'; c <= 'Z'; ++c)
            if (v[static_cast<unsigned char>(c)] < 0)
                fuzz::HarnessFailure("the fixture's source file records no mass for " + std::string(1, c));
        return v;
    }();
    return vlf;
}

// How far a stored mass may lie from its residues weighed with the recorded
// table: half a unit of 1e-5 Da per residue (the table's rounding) and half
// a unit for the stored mass's own rounding.
double Slack(size_t tLen) { return (tLen + 1) * 0.5e-5 + 1e-7; }

double WeighRecorded(const std::string &strBare)
{
    double lf = 0;
    for (char c : strBare)
        lf += RecordedMasses()[static_cast<unsigned char>(c)];
    return lf;
}

uint64_t FileSize(const std::string &strPath)
{
    std::error_code ec;
    const uintmax_t t = std::filesystem::file_size(strPath, ec);
    return ec ? UINT64_MAX : t;
}

bool EscapesFolder(const std::string &strName)
{
    if (!strName.empty() && (strName[0] == '/' || strName[0] == '\\'))
        return true;
    std::string strPart;
    std::istringstream in(strName);
    while (std::getline(in, strPart, '/'))
        if (strPart == ".." || strPart.rfind("..\\", 0) == 0)
            return true;
    return false;
}

// What Open must have checked before it succeeded.
void CheckOpened(const std::string &strDir, const CMetaReader &meta)
{
    const _META_HEAD &stHead = meta.GetMetaHead();
    if (EscapesFolder(stHead.cDBName))
        fuzz::WrongAnswer(std::string("opened a database outside the work folder: ") + stHead.cDBName);
    uint64_t tSum = 0;
    const std::vector<_META_ITEM> &vItems = meta.GetMetaItems();
    for (size_t d = 0; d < vItems.size(); ++d) {
        tSum += vItems[d].tUniquePepSQNum;
        const std::string strDat = strDir + PeptideIndex::PrefixedRangeFileName(fuzz::SEED_STEM, d, PeptideIndex::RecordsFile(stHead.bPep2Pro));
        if (FileSize(strDat) != uint64_t(vItems[d].tUniquePepSQNum) * (stHead.bPep2Pro ? 19 : 10))
            fuzz::WrongAnswer("opened dat file " + std::to_string(d) + " whose size differs from its item's count");
    }
    if (tSum != stHead.tUniquePepSQNum)
        fuzz::WrongAnswer("opened an index whose head count differs from its items' sum");
}

// The bare peptide of a sequence in either form.
std::string Bare(const std::string &strSQ, bool bSQEX)
{
    if (!bSQEX)
        return strSQ;
    if (strSQ.size() < 5 || strSQ[1] != '.' || strSQ[strSQ.size() - 2] != '.')
        fuzz::WrongAnswer("an extended sequence is not of the form p.PEPTIDE.n: " + strSQ);
    return strSQ.substr(2, strSQ.size() - 4);
}

// The fixture was built with the built-in table: the stored mass is the
// residues' sum rounded to 1e-5 Da.
void CheckResidues(const std::string &strBare, double dfMass)
{
    static const CPepCalcFunc calc;
    if (strBare.size() < MIN_LEN || strBare.size() > MAX_LEN)
        fuzz::WrongAnswer("peptide " + strBare + " lies outside the length window");
    double lf = 0;
    for (char c : strBare) {
        if (c < 'A' || c > 'Z')
            fuzz::WrongAnswer("a peptide holds a byte that is no residue");
        lf += calc.GetfAAMass(c, true);
    }
    if (!std::isfinite(dfMass) || std::fabs(lf - WeighRecorded(strBare)) > Slack(strBare.size()) ||
        std::fabs(WeighRecorded(strBare) - dfMass) > Slack(strBare.size()))
        fuzz::WrongAnswer("peptide " + strBare + " weighs " + std::to_string(lf) + " but came with mass " +
                          std::to_string(dfMass));
}

// The extended record of a returned peptide must point at it.
void CheckRecord(const _PEP_INFO_EX &stRec, const std::string &strSQ, bool bSQEX, uint32_t tDat)
{
    const std::string strBare = Bare(strSQ, bSQEX);
    if (stRec.tProID >= Store().GetProteinNum())
        fuzz::WrongAnswer("a peptide returned for a protein beyond the database");
    const std::string strPro = Protein(stRec.tProID);
    const size_t tSQPos = Store().GetProteinSQPos(stRec.tProID);
    if (stRec.tPos < tSQPos || stRec.tPos - tSQPos + stRec.cLen > strPro.size() ||
        strPro.compare(stRec.tPos - tSQPos, stRec.cLen, strBare) != 0)
        fuzz::WrongAnswer("peptide " + strBare + " is not where its record says in protein " +
                          std::to_string(stRec.tProID));
    if (stRec.cDatNum != tDat)
        fuzz::WrongAnswer("a record names dat file " + std::to_string(stRec.cDatNum) + " but lies in " +
                          std::to_string(tDat));
    if (bSQEX) {
        const size_t tOffset = stRec.tPos - tSQPos, tEnd = tOffset + stRec.cLen;
        const std::string strWant = std::string(1, tOffset ? strPro[tOffset - 1] : '-') + "." + strBare + "." +
                                    std::string(1, tEnd < strPro.size() ? strPro[tEnd] : '-');
        if (strSQ != strWant)
            fuzz::WrongAnswer("extended sequence " + strSQ + " should be " + strWant);
    }
}

void CheckList(const std::vector<uint32_t> &vtPro, const std::string &strBare, uint32_t tOwnPro)
{
    if (vtPro.empty())
        fuzz::WrongAnswer("an empty protein list");
    if (vtPro[0] != tOwnPro)
        fuzz::WrongAnswer("a protein list that does not start with the peptide's own protein");
    for (size_t i = 0; i < vtPro.size(); ++i) {
        if (i > 0 && vtPro[i] <= vtPro[i - 1])
            fuzz::WrongAnswer("a protein list that does not ascend strictly");
        if (vtPro[i] >= Store().GetProteinNum())
            fuzz::WrongAnswer("a protein list names a protein beyond the database");
        if (Protein(vtPro[i]).find(strBare) == std::string::npos)
            fuzz::WrongAnswer("a protein list names a protein without the peptide " + strBare);
    }
}

// GetIDByMass's rule where it answers: an identifier of exactly the mass,
// else one below the mass whose next lies above it (or is the last), else 0
// with a mass above. An answer found in a bucket (not above the mass) was
// read with the next identifier: those two are in order. Over masses that
// all ascend this is the whole rule (the largest below, 0 when all are above).
void CheckIDByMass(uint32_t tMass, uint32_t tID, const std::vector<uint32_t> &vtMass)
{
    const uint64_t tTarget = uint64_t(tMass) * proteomics_sdk::MASS_MULTIPLIER;
    const size_t tNum = vtMass.size();
    auto fnFail = [&](const std::string &strWhy) {
        fuzz::WrongAnswer("GetIDByMass(" + std::to_string(tMass) + ") gave " + std::to_string(tID) + ": " + strWhy);
    };
    if (tNum == 0) {
        if (tID != 0)
            fnFail("an index without peptides answers 0");
        return;
    }
    if (tID >= tNum)
        fnFail("no such identifier");
    if (vtMass[tID] > tTarget) { // the first sample lies above: nothing else was read
        if (tID != 0)
            fnFail("its mass lies above the target");
        return;
    }
    if (tID + 1 < tNum && vtMass[tID + 1] < vtMass[tID])
        fnFail("answered over masses out of order");
    if (vtMass[tID] == tTarget)
        return;
    if (tID + 1 < tNum && vtMass[tID + 1] <= tTarget)
        fnFail("the next mass lies at or below the target");
}

// Dat file of each identifier by the items' counts.
uint32_t DatOf(const CMetaReader &meta, uint32_t tID)
{
    for (uint32_t d = 0; d < meta.GetMetaItems().size(); ++d) {
        if (tID < meta.GetMetaItems()[d].tUniquePepSQNum)
            return d;
        tID -= meta.GetMetaItems()[d].tUniquePepSQNum;
    }
    return UINT32_MAX;
}

// One question's answer: failed, or what was answered (the peptide's bare
// residues and mass kept apart for comparing).
struct CAnswer {
    std::string strWhat; // the question
    bool bFailed = false;
    std::string strText; // the answer, mass left out
    std::string strBare;
    double dfMass = 0;
    int nMiss = -1; // missed cleavages of a peptide
    bool operator==(const CAnswer &o) const
    {
        return strWhat == o.strWhat && bFailed == o.bFailed && strText == o.strText && dfMass == o.dfMass &&
               nMiss == o.nMiss;
    }
    std::string Show() const
    {
        return strWhat + ": " +
               (bFailed ? "failed"
                        : strText + (strBare.empty() ? "" : " " + std::to_string(dfMass) + " miss " + std::to_string(nMiss)));
    }
};

// Whether a damaged index's answer may stand for the undamaged one's.
bool Agrees(const CAnswer &dmg, const CAnswer &right, int nMaxMiss)
{
    if (dmg.bFailed || dmg == right)
        return true;
    if (dmg.strWhat != right.strWhat || right.bFailed || dmg.strText != right.strText)
        return false;
    // A missed-cleavage count changed within the index's limit: the readers
    // hold it to the limit but do not redo the enzyme's cuts on every read.
    if (dmg.nMiss != right.nMiss && (dmg.nMiss < 0 || dmg.nMiss > nMaxMiss))
        return false;
    // A stored mass moved by less than the recorded table's rounding is still
    // what the residues weigh: the readers weigh with masses recorded to
    // 1e-5 Da, and CheckResidues has held the damaged mass to that bound.
    return std::fabs(dmg.dfMass - right.dfMass) <= 2 * Slack(right.strBare.size());
}

// One reader's whole run on the index in strDir; tAsk identifiers are asked
// (the undamaged index's count and one beyond).
std::vector<CAnswer> Run(const std::string &strDir, PeptideFileType eType, bool bPeptideOnly, bool bSQEX,
                         uint32_t tAsk, bool bCheck)
{
    fuzz::Context() = eType == Peptide_FileType_Index_Map ? "mapped reader" : "disk reader";
    std::vector<CAnswer> vAnswers;
    std::unique_ptr<CRandomPeptideReader> pReader(CPeptideRandomReaderFactory().GetPeptideReader(eType));
    CPeptideDatReaderBase *pBase = dynamic_cast<CPeptideDatReaderBase *>(pReader.get());
    try {
        pReader->Open(strDir, fuzz::SEED_META, false, ProteinIndex::Protein_Random_Index_Memory, bSQEX);
    } catch (const std::runtime_error &) {
        CAnswer ans;
        ans.strWhat = "Open";
        ans.bFailed = true;
        vAnswers.push_back(ans);
        return vAnswers;
    }
    CMetaReader meta;
    meta.Load(strDir, fuzz::SEED_META);
    meta.CloseFile();
    if (bCheck)
        CheckOpened(strDir, meta);
    const uint32_t tNum = meta.GetMetaHead().tUniquePepSQNum;
    // Each question on its own, so one failing hides no answer after it.
    auto fnAsk = [&](const std::string &strWhat, const std::function<void(CAnswer &)> &fn) {
        CAnswer ans;
        ans.strWhat = strWhat;
        try {
            fn(ans);
        } catch (const std::runtime_error &) {
            ans = CAnswer();
            ans.strWhat = strWhat;
            ans.bFailed = true;
        }
        vAnswers.push_back(ans);
    };
    std::vector<uint32_t> vtMass; // the stored masses, for the lookup rule
    for (uint32_t id = 0; id < tAsk; ++id) {
        const std::string strID = std::to_string(id);
        // Both families on either index: the one it does not hold must fail.
        fnAsk("plain " + strID, [&](CAnswer &ans) {
            _PEP_SQ stPep;
            if (!pReader->GetByID(stPep, id)) {
                ans.strText = "refused";
                return;
            }
            ans.strBare = Bare(stPep.strSQ, bSQEX);
            ans.strText = stPep.strSQ;
            ans.nMiss = stPep.cMiss;
            ans.dfMass = stPep.dfMass;
            if (bCheck)
                CheckResidues(ans.strBare, stPep.dfMass);
        });
        _PEP_SQ_EX stPep;
        bool bPeptide = false;
        _PEP_INFO_EX stRec;
        fnAsk("extended " + strID, [&](CAnswer &ans) {
            if (!pReader->GetByID(stPep, id)) {
                ans.strText = "refused";
                return;
            }
            bPeptide = true;
            ans.strBare = Bare(stPep.strSQ, bSQEX);
            // The list offset is a handle: it is judged by the list it leads to.
            ans.strText = stPep.strSQ + " dat " + std::to_string(stPep.cDatNum);
            ans.nMiss = stPep.cMiss;
            ans.dfMass = stPep.dfMass;
            if (bCheck) {
                CheckResidues(ans.strBare, stPep.dfMass);
                if (!pBase->GetByID(stRec, id))
                    fuzz::WrongAnswer("the record of a peptide returned cannot be read");
                CheckRecord(stRec, stPep.strSQ, bSQEX, DatOf(meta, id));
            }
        });
        if (!bPeptide && vAnswers.back().bFailed) {
            // No peptide, no handle for its list: the list counts as failed.
            CAnswer ans;
            ans.strWhat = "list " + strID;
            ans.bFailed = true;
            vAnswers.push_back(ans);
        } else if (bPeptide) {
            // Right after its peptide, so the readers check the list as that peptide's.
            fnAsk("list " + strID, [&](CAnswer &ans) {
                std::vector<uint32_t> vtPro;
                pReader->GetProIDByPos(stPep.cDatNum, stPep.tInvertedFilesPos, vtPro);
                for (uint32_t t : vtPro)
                    ans.strText += std::to_string(t) + " ";
                if (bCheck)
                    CheckList(vtPro, Bare(stPep.strSQ, bSQEX), stRec.tProID);
            });
        }
        if (!bPeptideOnly && id < tNum) {
            try {
                _PEP_INFO_EX stStored;
                if (pBase->GetByID(stStored, id))
                    vtMass.push_back(stStored.tMass);
            } catch (const std::runtime_error &) {
            }
        }
    }
    for (uint32_t tMass : MASSES) {
        fnAsk("mass " + std::to_string(tMass), [&](CAnswer &ans) {
            const uint32_t tID = pReader->GetIDByMass(tMass);
            ans.strText = std::to_string(tID);
            if (bCheck && vtMass.size() == tNum)
                CheckIDByMass(tMass, tID, vtMass);
            else if (bCheck)
                fuzz::WrongAnswer("GetIDByMass answered over records that cannot be read");
        });
    }
    pReader->Close();
    return vAnswers;
}

int MaxMiss(bool bPeptideOnly)
{
    CMetaReader meta;
    meta.Load(fuzz::FixtureDir() + Folder(bPeptideOnly), fuzz::SEED_META);
    meta.CloseFile();
    return meta.GetMetaHead().tMissCleaveSites;
}

// The undamaged index's answers, asked once per index and sequence form.
const std::vector<CAnswer> &RightAnswers(bool bPeptideOnly, bool bSQEX)
{
    static std::map<std::pair<bool, bool>, std::vector<CAnswer>> s_map;
    std::vector<CAnswer> &v = s_map[{bPeptideOnly, bSQEX}];
    if (v.empty()) {
        const std::string strDir = fuzz::FixtureDir() + Folder(bPeptideOnly);
        CMetaReader meta;
        meta.Load(strDir, fuzz::SEED_META);
        meta.CloseFile();
        v = Run(strDir, Peptide_FileType_Index_Disk, bPeptideOnly, bSQEX, meta.GetMetaHead().tUniquePepSQNum + 1, true);
        // Only the family an index does not hold fails (with the lists it has
        // no handle for, and a peptide-only index's lookups).
        for (const CAnswer &ans : v) {
            const bool bOwn = bPeptideOnly ? ans.strWhat.rfind("plain ", 0) == 0 : ans.strWhat.rfind("plain ", 0) != 0;
            if (ans.bFailed && bOwn)
                fuzz::HarnessFailure("the fixture index does not answer as a valid one: " + ans.Show());
        }
        if (v.size() < 2 || (!bPeptideOnly && meta.GetMetaHead().tUniquePepSQNum <= 32))
            fuzz::HarnessFailure("the fixture index is too small to sample masses");
    }
    return v;
}

// nMaxMiss: the undamaged index's missed-cleavage limit.
std::string Differs(const std::vector<CAnswer> &vDmg, const std::vector<CAnswer> &vRight, int nMaxMiss, bool bRecords)
{
    if (vDmg.size() == 1 && vDmg[0].bFailed)
        return ""; // Open failed
    // A records file whose records are other true peptides of the database,
    // still in mass order (a record copied over the next, one left out and
    // another repeated), is an index in itself: without a checksum of the
    // records nothing tells it from the one built. Its answers are held to
    // the independent checks alone; a damaged meta or list file has no such way.
    if (bRecords && vDmg.size() == vRight.size())
        return "";
    for (size_t i = 0; i < vDmg.size() && i < vRight.size(); ++i)
        if (!Agrees(vDmg[i], vRight[i], nMaxMiss))
            return "answered [" + vDmg[i].Show() + "], not [" + vRight[i].Show() + "]";
    if (vDmg.size() != vRight.size())
        return "asked " + std::to_string(vDmg.size()) + " questions, not " + std::to_string(vRight.size());
    return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    if (tSize == 0)
        return 0;
    static const size_t tExDats = fuzz::DatFiles(IndexDir(false));
    static const size_t tPepDats = fuzz::DatFiles(IndexDir(true));
    static std::string s_strReplaced; // folder + name of the file the last input replaced
    if (!s_strReplaced.empty())
        fuzz::CopyFile(fuzz::FixtureDir() + s_strReplaced, fuzz::CScratch::Dir() + s_strReplaced);
    const fuzz::CPepSelector sel = fuzz::CPepSelector::Decode(pData[0], tExDats, tPepDats);
    const bool bCheck = fuzz::CheckAnswers();
    const std::vector<CAnswer> &vRight = RightAnswers(sel.bPeptideOnly, sel.bSQEX);
    const uint32_t tAsk = static_cast<uint32_t>(std::count_if(vRight.begin(), vRight.end(), [](const CAnswer &a) {
        return a.strWhat.rfind("plain ", 0) == 0;
    }));
    s_strReplaced = Folder(sel.bPeptideOnly) + sel.FileName();
    fuzz::WriteFile(fuzz::CScratch::Dir() + s_strReplaced, pData + 1, tSize - 1);
    const std::string strDir = IndexDir(sel.bPeptideOnly);
    const std::vector<CAnswer> vDisk = Run(strDir, Peptide_FileType_Index_Disk, sel.bPeptideOnly, sel.bSQEX, tAsk, bCheck);
    const std::vector<CAnswer> vMap = Run(strDir, Peptide_FileType_Index_Map, sel.bPeptideOnly, sel.bSQEX, tAsk, bCheck);
    fuzz::Context().clear();
    if (!bCheck)
        return 0;
    if (!(vDisk == vMap)) {
        for (size_t i = 0; i < vDisk.size() || i < vMap.size(); ++i) {
            const std::string a = i < vDisk.size() ? vDisk[i].Show() : "-", b = i < vMap.size() ? vMap[i].Show() : "-";
            if (a != b)
                fuzz::WrongAnswer("the disk and the mapped reader differ at step " + std::to_string(i) + ": [" + a +
                                  "] vs [" + b + "]");
        }
    }
    static const int anMaxMiss[2] = {MaxMiss(false), MaxMiss(true)};
    const std::string strDiff = Differs(vDisk, vRight, anMaxMiss[sel.bPeptideOnly], sel.eFile == fuzz::EFile::Records);
    if (!strDiff.empty())
        fuzz::WrongAnswer("damaged " + s_strReplaced + (sel.bSQEX ? " (extended form)" : "") + " " + strDiff);
    return 0;
}
