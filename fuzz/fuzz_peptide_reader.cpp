// Both peptide readers on the fixture index with one file (meta, records or
// protein lists) replaced by the input; the selector byte is described in
// Selectors.h. Each reader walks the identifiers, asks mass windows and
// fetches protein lists. The readers must agree, and every success must carry
// the right answer:
//  - Open only succeeds on consistent files (counts, sizes, a database name
//    inside the work folder);
//  - a peptide is residues with a finite mass; they come from the protein its
//    record names and, in extended form, carry that protein's flanks (the mass
//    itself is not weighed: an index does not record its amino-acid table);
//  - a protein list is non-empty, ascending, within the database and names
//    proteins holding the peptide, its own protein among them;
//  - GetIDByMass follows its rule over the stored masses, which must ascend.
#include "FuzzSupport.h"
#include "MemoryRandomReader.h"
#include "PeptideDatReaderBase.h"
#include "PeptideReaderFactory.h"
#include "Selectors.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

using namespace PeptideIndex;

namespace {

// Identifiers walked per run: all of the fixture's, and few enough that a
// count claimed by a damaged meta file cannot stall the fuzzer.
constexpr uint32_t WALK_MAX = 512;

const uint32_t MASSES[] = {0, 1, 400, 500, 700, 800, 1000, 1200, 1500, 2000, 3000, 42949, 42950, 100000};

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
        const std::string strDat = strDir + fuzz::SEED_STEM + std::to_string(d) + (stHead.bPep2Pro ? ".pep.ex.dat" : ".pep.dat");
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

void CheckResidues(const std::string &strBare, double dfMass)
{
    if (strBare.empty())
        fuzz::WrongAnswer("an empty peptide");
    for (char c : strBare)
        if (c < 'A' || c > 'Z')
            fuzz::WrongAnswer("a peptide holds a byte that is no residue");
    if (!std::isfinite(dfMass))
        fuzz::WrongAnswer("peptide " + strBare + " came with mass " + std::to_string(dfMass));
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
    bool bOwn = false;
    for (size_t i = 0; i < vtPro.size(); ++i) {
        if (i > 0 && vtPro[i] <= vtPro[i - 1])
            fuzz::WrongAnswer("a protein list that does not ascend strictly");
        if (vtPro[i] >= Store().GetProteinNum())
            fuzz::WrongAnswer("a protein list names a protein beyond the database");
        if (Protein(vtPro[i]).find(strBare) == std::string::npos)
            fuzz::WrongAnswer("a protein list names a protein without the peptide " + strBare);
        bOwn |= vtPro[i] == tOwnPro;
    }
    if (!bOwn)
        fuzz::WrongAnswer("a protein list lacks the peptide's own protein");
}

// GetIDByMass's rule over every stored mass: an identifier of exactly the
// mass, else the largest below, 0 when all are above.
void CheckIDByMass(uint32_t tMass, uint32_t tID, const std::vector<uint32_t> &vtMass)
{
    for (size_t i = 1; i < vtMass.size(); ++i)
        if (vtMass[i] < vtMass[i - 1])
            fuzz::WrongAnswer("GetIDByMass answered over masses out of order");
    const uint64_t tTarget = uint64_t(tMass) * 100000;
    uint32_t tWant = 0;
    for (uint32_t i = 0; i < vtMass.size() && vtMass[i] <= tTarget; ++i)
        tWant = i;
    const bool bExact = tID < vtMass.size() && vtMass[tID] == tTarget;
    if (!bExact && tID != tWant)
        fuzz::WrongAnswer("GetIDByMass(" + std::to_string(tMass) + ") gave " + std::to_string(tID) + ", not " +
                          std::to_string(tWant));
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

// One reader's whole run; every outcome is logged for comparing the readers.
std::vector<std::string> Run(PeptideFileType eType, bool bPeptideOnly, bool bSQEX)
{
    const std::string strDir = IndexDir(bPeptideOnly);
    fuzz::Context() = eType == Peptide_FileType_Index_Map ? "mapped reader" : "disk reader";
    std::vector<std::string> vLog;
    std::unique_ptr<CRandomPeptideReader> pReader(CPeptideRandomReaderFactory().GetPeptideReader(eType));
    CPeptideDatReaderBase *pBase = dynamic_cast<CPeptideDatReaderBase *>(pReader.get());
    try {
        pReader->Open(strDir, fuzz::SEED_META, false, ProteinIndex::Protein_Random_Index_Memory, bSQEX);
    } catch (const std::runtime_error &) {
        vLog.push_back("open failed");
        return vLog;
    }
    CMetaReader meta;
    meta.Load(strDir, fuzz::SEED_META);
    meta.CloseFile();
    const bool bCheck = fuzz::CheckAnswers();
    if (bCheck)
        CheckOpened(strDir, meta);
    const uint32_t tNum = meta.GetMetaHead().tUniquePepSQNum;
    const uint32_t tWalk = std::min(tNum, WALK_MAX);
    std::vector<uint32_t> vtMass;
    for (uint32_t id = 0; id < tWalk; ++id) {
        std::ostringstream out;
        try {
            if (bPeptideOnly) {
                _PEP_INFO stRec;
                if (pBase->GetByID(stRec, id))
                    vtMass.push_back(stRec.tMass);
                _PEP_SQ stPep;
                const bool bOk = pReader->GetByID(stPep, id);
                out << bOk << " " << stPep.strSQ << " " << stPep.dfMass << " " << int(stPep.cMiss);
                if (bOk && bCheck)
                    CheckResidues(Bare(stPep.strSQ, bSQEX), stPep.dfMass);
            } else {
                _PEP_INFO_EX stRec;
                if (pBase->GetByID(stRec, id))
                    vtMass.push_back(stRec.tMass);
                _PEP_SQ_EX stPep;
                const bool bOk = pReader->GetByID(stPep, id);
                out << bOk << " " << stPep.strSQ << " " << stPep.dfMass << " " << int(stPep.cMiss);
                if (bOk && bCheck) {
                    CheckResidues(Bare(stPep.strSQ, bSQEX), stPep.dfMass);
                    CheckRecord(stRec, stPep.strSQ, bSQEX, DatOf(meta, id));
                }
                std::vector<uint32_t> vtPro;
                if (bOk && pReader->GetProIDByPos(stPep.cDatNum, stPep.tInvertedFilesPos, vtPro)) {
                    out << " list";
                    for (uint32_t t : vtPro)
                        out << " " << t;
                    if (bCheck)
                        CheckList(vtPro, Bare(stPep.strSQ, bSQEX), stRec.tProID);
                }
            }
        } catch (const std::runtime_error &) {
            out << " failed";
        }
        vLog.push_back(out.str());
    }
    for (uint32_t tMass : MASSES) {
        try {
            const uint32_t tID = pReader->GetIDByMass(tMass);
            vLog.push_back("mass " + std::to_string(tMass) + " -> " + std::to_string(tID));
            if (bCheck && tNum > 0 && tNum <= WALK_MAX && vtMass.size() == tNum)
                CheckIDByMass(tMass, tID, vtMass);
            else if (bCheck && tNum > 0 && tNum <= WALK_MAX)
                fuzz::WrongAnswer("GetIDByMass answered over records that cannot be read");
        } catch (const std::runtime_error &) {
            vLog.push_back("mass " + std::to_string(tMass) + " failed");
        }
    }
    pReader->Close();
    return vLog;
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
    s_strReplaced = Folder(sel.bPeptideOnly) + sel.FileName();
    fuzz::WriteFile(fuzz::CScratch::Dir() + s_strReplaced, pData + 1, tSize - 1);
    const std::vector<std::string> vDisk = Run(Peptide_FileType_Index_Disk, sel.bPeptideOnly, sel.bSQEX);
    const std::vector<std::string> vMap = Run(Peptide_FileType_Index_Map, sel.bPeptideOnly, sel.bSQEX);
    fuzz::Context().clear();
    if (fuzz::CheckAnswers() && vDisk != vMap) {
        for (size_t i = 0; i < vDisk.size() || i < vMap.size(); ++i) {
            const std::string a = i < vDisk.size() ? vDisk[i] : "-", b = i < vMap.size() ? vMap[i] : "-";
            if (a != b) {
                fuzz::WrongAnswer("the disk and the mapped reader differ at step " + std::to_string(i) + ": [" + a +
                                  "] vs [" + b + "]");
            }
        }
    }
    return 0;
}
