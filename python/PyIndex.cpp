/*
 * Serves one opened index to Python: peptides by identifier, by mass window, with modifications,
 * and protein names. The constructor reads the meta data and opens the main reader, which also
 * owns the protein store that m_pStore points to. Mass windows are found by bisecting identifiers
 * through that reader, while the mass-to-peptide reader and the plain reader are opened on first
 * use. Close drops all of them, after which the peptide queries and ProteinName throw. Masses are
 * handed out in daltons.
 */
#include <peptideindex/python/PyIndex.h>

#include <peptideindex/common/MassUnit.h>
#include <peptideindex/format/IndexSource.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/mass_index/Mass2PepFactory.h>
#include <peptideindex/modsearch/ModSearch.h>
#include <peptideindex/modsearch/ProForma.h>
#include <peptideindex/read/PeptideDatReaderBase.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>

#include <stdexcept>

namespace pyindex {

using namespace PeptideIndex;

CPyIndex::CPyIndex(const std::string &strMetaPath, bool bMap) : m_strMetaPath(strMetaPath), m_bMap(bMap)
{
    // The directory keeps its trailing slash because names are appended directly: "/data/x.meta"
    // splits into "/data/" and "x.meta", and a bare "x.meta" gets "./".
    const size_t tSlash = strMetaPath.find_last_of('/');
    m_strDir = tSlash == std::string::npos ? "./" : strMetaPath.substr(0, tSlash + 1);
    m_strName = tSlash == std::string::npos ? strMetaPath : strMetaPath.substr(tSlash + 1);

    CMetaReader meta;
    meta.Load(m_strDir, m_strName);
    meta.CloseFile();
    m_stHead = meta.GetMetaHead();
    const double dfUnit = proteomics_sdk::MASS_MULTIPLIER;
    // Range bounds are stored in units of 1/MASS_MULTIPLIER dalton; dividing by a double gives
    // fractional daltons.
    for (const _META_ITEM &item : meta.GetMetaItems())
        m_vRanges.emplace_back(item.tMinMass / dfUnit, item.tMaxMass / dfUnit);
    m_settings = ReadIndexSettings(meta.GetWorkDir() + m_strName);

    // Sequences in extended form carry the flanking residues; a peptide-only index has none.
    m_pReader.reset(CPeptideRandomReaderFactory().GetPeptideReader(bMap ? Peptide_FileType_Index_Map
                                                                          : Peptide_FileType_Index_Disk));
    // The last argument asks for the extended form with flanks, which _Read and Get rely on
    // whenever bPep2Pro is set.
    m_pReader->Open(m_strDir, m_strName, false, ProteinIndex::Protein_Random_Index_Memory, m_stHead.bPep2Pro);
    if (m_stHead.bPep2Pro) // the database the reader opened and checked: not loaded a second time
        m_pStore = dynamic_cast<CPeptideDatReaderBase &>(*m_pReader).GetProteinStore();
}

CPyIndex::~CPyIndex() { Close(); }

// Can be called repeatedly, as the destructor does after an explicit Close: each reader is null
// once it has been closed and is then skipped.
void CPyIndex::Close()
{
    m_pStore = nullptr; // the reader's, gone with it
    if (m_pReader)
        m_pReader->Close();
    m_pReader.reset();
    if (m_pMass2Pep)
        m_pMass2Pep->Close();
    m_pMass2Pep.reset();
    if (m_pPlainReader)
        m_pPlainReader->Close();
    m_pPlainReader.reset();
}

void CPyIndex::_CheckOpen() const
{
    // As a logic_error this becomes Python's ValueError when it passes through RaiseCurrent.
    if (!m_pReader)
        throw std::logic_error("the index is closed");
}

// Gives callers one record type for both kinds of index. For a peptide-only index just the
// sequence, mass and missed cleavages are filled, so the protein list fields must not be used
// then.
void CPyIndex::_Read(uint32_t tID, _PEP_SQ_EX &st)
{
    if (m_stHead.bPep2Pro) {
        if (!m_pReader->GetByID(st, tID))
            throw std::runtime_error("peptide " + std::to_string(tID) + " could not be read");
        return;
    }
    _PEP_SQ stPlain;
    if (!m_pReader->GetByID(stPlain, tID))
        throw std::runtime_error("peptide " + std::to_string(tID) + " could not be read");
    st.strSQ = std::move(stPlain.strSQ);
    st.dfMass = stPlain.dfMass;
    st.cMiss = stPlain.cMiss;
}

// Fetches the whole record, sequence included, to get one number.
double CPyIndex::_Mass(uint32_t tID)
{
    _PEP_SQ_EX st;
    _Read(tID, st);
    return st.dfMass;
}

// With protein lists the flanks, bare sequence and protein identifiers are split out of the
// record; otherwise the sequence is passed on as read and the protein fields keep their defaults.
// Names are looked up only on request.
CPyPeptide CPyIndex::Get(uint32_t tID, bool bNames)
{
    _CheckOpen();
    _PEP_SQ_EX st;
    _Read(tID, st);
    CPyPeptide pep;
    pep.tID = tID;
    pep.dfMass = st.dfMass;
    pep.tMissed = st.cMiss;
    // Two characters go at each end: "K.PEPTIDE.R" has 11, so 7 are taken from offset 2, giving
    // "PEPTIDE". The size test keeps the unsigned subtraction from wrapping on a shorter string.
    if (m_stHead.bPep2Pro && st.strSQ.size() >= 4) { // "P.SEQUENCE.N"
        pep.cPrev = st.strSQ.front();
        pep.cNext = st.strSQ.back();
        pep.strSequence = st.strSQ.substr(2, st.strSQ.size() - 4);
        // m_vtList is a scratch list shared with WindowColumns, so its content lasts only until
        // the next lookup; the peptide receives a copy.
        m_vtList.clear(); // the reader appends
        m_pReader->GetProIDByPos(st.cDatNum, st.tInvertedFilesPos, m_vtList);
        pep.vtProteins = m_vtList;
        if (bNames)
            for (uint32_t tPro : m_vtList)
                pep.vstrProteinNames.push_back(m_pStore->GetProteinAC(tPro));
    } else {
        pep.strSequence = std::move(st.strSQ);
    }
    return pep;
}

// Returns identifiers as a half-open range [first, end) for a mass window that includes both
// bounds. With masses 400, 500, 500, 600 and the window 500 to 500, the first bisection stops at 1
// and the second at 3, so peptides 1 and 2 match. A window above all masses gives an empty range
// at the end.
std::pair<uint32_t, uint32_t> CPyIndex::_WindowIDs(double dfLow, double dfHigh)
{
    _CheckOpen();
    const uint32_t tNum = Size();
    if (!(dfLow <= dfHigh)) // an inverted window, or NaN
        return {0, 0};
    // Masses ascend with the identifier: two bisections.
    auto fnFirst = [&](auto fnBelow) {
        uint32_t tLo = 0, tHi = tNum;
        while (tLo < tHi) {
            // Written this way so that the sum cannot overflow 32 bits.
            const uint32_t tMid = tLo + (tHi - tLo) / 2;
            if (fnBelow(_Mass(tMid)))
                tLo = tMid + 1;
            else
                tHi = tMid;
        }
        return tLo;
    };
    // Strictly below here, but below or equal in the next search: this difference makes both
    // bounds inclusive.
    const uint32_t tFirst = fnFirst([&](double dfMass) { return dfMass < dfLow; });
    const uint32_t tEnd = fnFirst([&](double dfMass) { return dfMass <= dfHigh; });
    // The callers subtract first from end as unsigned numbers, so end must not be the smaller one.
    return {tFirst, std::max(tFirst, tEnd)};
}

std::vector<CPyPeptide> CPyIndex::Window(double dfLow, double dfHigh)
{
    const auto ids = _WindowIDs(dfLow, dfHigh);
    std::vector<CPyPeptide> v;
    v.reserve(ids.second - ids.first);
    for (uint32_t tID = ids.first; tID < ids.second; ++tID)
        v.push_back(Get(tID));
    return v;
}

// Fills parallel columns, where entry i of each describes the same peptide. Columns are resized to
// the window, so earlier content does not remain.
void CPyIndex::WindowColumns(double dfLow, double dfHigh, CPyWindowColumns &cols)
{
    const auto ids = _WindowIDs(dfLow, dfHigh);
    const size_t tCount = ids.second - ids.first;
    cols.vtID.resize(tCount);
    cols.vdfMass.resize(tCount);
    cols.vcLength.resize(tCount);
    // -1 stays where the protein list is empty and for every row of a peptide-only index.
    cols.vnFirstProtein.assign(tCount, -1);
    // The stored records are enough: no sequence is fetched.
    auto &base = dynamic_cast<CPeptideDatReaderBase &>(*m_pReader);
    const double dfUnit = proteomics_sdk::MASS_MULTIPLIER;
    for (size_t i = 0; i < tCount; ++i) {
        const uint32_t tID = ids.first + static_cast<uint32_t>(i);
        cols.vtID[i] = tID;
        if (m_stHead.bPep2Pro) {
            _PEP_INFO_EX rec;
            if (!base.GetByID(rec, tID))
                throw std::runtime_error("peptide " + std::to_string(tID) + " could not be read");
            cols.vdfMass[i] = rec.tMass / dfUnit;
            cols.vcLength[i] = rec.cLen;
            m_vtList.clear();
            // The whole list is read although only its first entry is kept.
            m_pReader->GetProIDByPos(rec.cDatNum, rec.tInvertedFilesPos, m_vtList);
            if (!m_vtList.empty())
                cols.vnFirstProtein[i] = m_vtList.front();
        } else {
            _PEP_INFO rec;
            if (!base.GetByID(rec, tID))
                throw std::runtime_error("peptide " + std::to_string(tID) + " could not be read");
            cols.vdfMass[i] = rec.tMass / dfUnit;
            cols.vcLength[i] = rec.cLen;
        }
    }
}

// Answers from the mass-to-peptide index instead of bisecting, then looks up each mass through the
// main reader, so vdfMass[i] belongs to vtID[i] in whatever order the identifiers come.
void CPyIndex::Masses(double dfLow, double dfHigh, std::vector<uint32_t> &vtID, std::vector<double> &vdfMass)
{
    _CheckOpen();
    if (!m_pMass2Pep) {
        // Held locally until Open has succeeded; if it throws, the member stays null and the next
        // call tries again.
        std::unique_ptr<CMass2PepIndexReader> pReader(
            CMass2PepFactory().GetReader(m_bMap ? Mass2pep_Reader_Map : Mass2pep_Reader_Disk));
        pReader->Open(m_strDir, m_strName);
        m_pMass2Pep = std::move(pReader);
    }
    m_pMass2Pep->GetPepIDByMass(dfLow, dfHigh, vtID);
    vdfMass.resize(vtID.size());
    for (size_t i = 0; i < vtID.size(); ++i)
        vdfMass[i] = _Mass(vtID[i]);
}

// Builds the modification set, runs the search over a reader of bare sequences and copies the
// forms into plain result types. The index must have protein lists, since the search is also given
// the protein store.
CPyModifiedAnswer CPyIndex::Modified(double dfLow, double dfHigh, const std::vector<std::string> &vVariable,
                                     const std::vector<std::string> &vFixed, int nMaxMods, uint32_t tCap)
{
    _CheckOpen();
    if (!m_stHead.bPep2Pro)
        throw proteomics_sdk::CUsageError("modified peptides need an index with protein lists; this one is peptide-only");
    ModSearch::CModSet set;
    // Placed modifications refer to entries of this set by number, so the same set serves the
    // search, the ProForma text and the names below.
    for (const std::string &str : vVariable)
        set.Add(str, ModSearch::EModKind::Variable);
    for (const std::string &str : vFixed)
        set.Add(str, ModSearch::EModKind::Fixed);
    set.SetMaxMods(nMaxMods);
    if (!m_pPlainReader) { // the search reads bare sequences; this index's reader gives flanks
        std::unique_ptr<CRandomPeptideReader> pReader(CPeptideRandomReaderFactory().GetPeptideReader(
            m_bMap ? Peptide_FileType_Index_Map : Peptide_FileType_Index_Disk));
        // The final false turns the flanks off, unlike the main reader's setting; this reader too
        // is stored only after it has opened.
        pReader->Open(m_strDir, m_strName, false, ProteinIndex::Protein_Random_Index_Memory, false);
        m_pPlainReader = std::move(pReader);
    }
    ModSearch::CModSearch search(dynamic_cast<CPeptideDatReaderBase &>(*m_pPlainReader), m_pStore, set);
    search.SetIsoformCap(tCap);
    uint64_t tLow = 0, tHigh = 0;
    // Converts the bounds from daltons to the integer units in which the search compares masses.
    ModSearch::CModSearch::DaltonWindow(dfLow, dfHigh, tLow, tHigh);
    ModSearch::CModAnswer ans;
    search.Find(tLow, tHigh, ans);
    CPyModifiedAnswer out;
    // Passed on with the forms so that the caller can see what the answer leaves out.
    out.tCutForms = ans.tCutForms;
    out.strUncovered = ans.UncoveredLine();
    out.vForms.reserve(ans.vForms.size());
    for (const ModSearch::CModForm &form : ans.vForms) {
        CPyModifiedForm f;
        f.tID = form.tID;
        f.strSequence = form.strSQ;
        f.strProForma = ModSearch::CProForma::Format(form, set, search.Mono());
        f.dfMass = form.tMass / double(proteomics_sdk::MASS_MULTIPLIER);
        // Each placement becomes its site and the modification's text, found through its number in
        // the set.
        for (const ModSearch::CPlacedMod &mod : form.vMods)
            f.vMods.emplace_back(mod.tSite, set.Mods()[mod.tMod].m_strText);
        out.vForms.push_back(std::move(f));
    }
    return out;
}

// Valid identifiers run from 0 to the protein count less one; others throw out_of_range, which
// RaiseCurrent turns into IndexError.
std::string CPyIndex::ProteinName(uint32_t tProID) const
{
    _CheckOpen();
    if (!m_pStore)
        throw std::out_of_range("a peptide-only index keeps no proteins");
    if (tProID >= m_pStore->GetProteinNum())
        throw std::out_of_range("protein " + std::to_string(tProID) + " is not in the database (it holds " +
                                std::to_string(m_pStore->GetProteinNum()) + ")");
    return m_pStore->GetProteinAC(tProID);
}

// Unlike ProteinName it does not throw without a store: a peptide-only or closed index counts 0.
size_t CPyIndex::ProteinCount() const { return m_pStore ? m_pStore->GetProteinNum() : 0; }

} // namespace pyindex
