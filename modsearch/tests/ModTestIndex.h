/*
 * Gives search tests a real index on disk and an independent answer to compare with. Build writes
 * a FASTA file, runs the indexing program and loads the peptide records back; Open then puts
 * readers on the same directory, so it needs a Build that succeeded. CReference walks the loaded
 * records, adds deltas in integer mass units and returns the forms sorted. It keeps references to
 * the index and the modification set, so both must outlive it.
 */
#ifndef MODSEARCH_TESTS_MODTESTINDEX_H
#define MODSEARCH_TESTS_MODTESTINDEX_H

// A small index built by IndexBuild from given proteins, its readers, and a
// brute-force answer to compare the search with: every peptide of the index
// files, every way to put a modification or none on each of its sites,
// weighed and kept when inside the window.

#include <peptideindex/testsupport/IndexFiles.h>
#include <peptideindex/modsearch/ModForm.h>
#include <peptideindex/modsearch/ModSet.h>
#include <peptideindex/read/PeptideDatReaderBase.h>
#include <peptideindex/read/PeptideReaderFactory.h>
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>
#include <peptideindex/testsupport/RunProgram.h>
#include <peptideindex/testsupport/ScratchDir.h>
#include <peptideindex/testsupport/TestPaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace modtest {

struct CBuiltIndex {
    std::unique_ptr<suitetest::CScratchDir> pDir;
    std::string strMeta;
    std::vector<std::string> vProteins;
    std::vector<suitetest::CIndexedPep> vPep; // by identifier
    PeptideIndex::_META_HEAD head;
};

// Returns void because ASSERT_EQ needs that. A failed run leaves only this function, with strMeta
// and vPep not updated, so a caller must check for a fatal failure before using idx.
inline void Build(CBuiltIndex &idx, const std::vector<std::string> &vProteins, bool bMono,
                  const std::vector<std::string> &vExtra = {})
{
    idx.pDir = std::make_unique<suitetest::CScratchDir>(suitetest::CScratchDir::ECwd::Keep,
                                                        bMono ? "mods_mono" : "mods_avrg");
    idx.vProteins = vProteins;
    std::string strFasta;
    // Names come from the position (P0, P1, ...), so equal sequences still get different names.
    for (size_t i = 0; i < vProteins.size(); ++i)
        strFasta += ">P" + std::to_string(i) + " protein\n" + vProteins[i] + "\n";
    suitetest::WriteFile(idx.pDir->Path("db.fasta"), strFasta);
    std::vector<std::string> vArgs = {"--threads", "1"};
    if (!bMono)
        vArgs.push_back("--average");
    vArgs.insert(vArgs.end(), vExtra.begin(), vExtra.end());
    vArgs.push_back(idx.pDir->Path("db.fasta"));
    suitetest::CRunOptions opt;
    opt.strCwd = idx.pDir->Dir();
    const suitetest::CRun run = suitetest::RunProgram("IndexBuild", vArgs, opt);
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    // The name is built here, not taken from the run, so vExtra must not hold options that change
    // it. A monoisotopic run gives db.Trypsin.mono.meta.
    idx.strMeta = std::string("db.Trypsin.") + (bMono ? "mono" : "avrg") + ".meta";
    idx.vPep.clear();
    // Joining the ranges in order makes a position in vPep the peptide's identifier, which
    // CReference relies on.
    for (const auto &vRange : suitetest::ReadIndex(idx.pDir->Dir(), idx.strMeta, &idx.head))
        idx.vPep.insert(idx.vPep.end(), vRange.begin(), vRange.end());
}

struct COpened {
    std::unique_ptr<PeptideIndex::CRandomPeptideReader> pReader;
    std::unique_ptr<ProteinIndex::CRandomReader> pStore;
    // The cast is to a reference, so a reader of another class throws std::bad_cast instead of
    // giving null.
    PeptideIndex::CPeptideDatReaderBase &Base() { return dynamic_cast<PeptideIndex::CPeptideDatReaderBase &>(*pReader); }
};

inline COpened Open(const CBuiltIndex &idx, bool bMap)
{
    COpened o;
    o.pReader.reset(PeptideIndex::CPeptideRandomReaderFactory().GetPeptideReader(
        bMap ? PeptideIndex::Peptide_FileType_Index_Map : PeptideIndex::Peptide_FileType_Index_Disk));
    o.pReader->Open(idx.pDir->Dir(), idx.strMeta, false, ProteinIndex::Protein_Random_Index_Memory, true);
    o.pStore.reset(
        ProteinIndex::CProteinRandomReaderFactory().GetRandomSQReader(ProteinIndex::Protein_Random_Index_Memory));
    o.pStore->Open(idx.pDir->Dir(), "db");
    return o;
}

// The brute force: each site (N-terminus, residues, C-terminus) takes no
// modification or one that may sit there; fixed ones take their terminus
// first, in the order given.
class CReference {
public:
    // Deltas are computed once, by index, so modifications must not be added to the set while this
    // object is in use.
    CReference(const CBuiltIndex &idx, const ModSearch::CModSet &set) : m_idx(idx), m_set(set)
    {
        // Brings deltas to the integer units of the stored masses: 79.966331 becomes 7996633.
        for (size_t i = 0; i < set.Mods().size(); ++i)
            m_vtDelta.push_back(std::llround(set.Mods()[i].Delta(idx.head.bMono) * 100000.0));
    }

    // Both ends of the window are included. The result list is cleared first, so one object can
    // answer many windows.
    std::vector<ModSearch::CModForm> Find(uint64_t tLow, uint64_t tHigh)
    {
        m_vForms.clear();
        m_tLow = tLow;
        m_tHigh = tHigh;
        for (size_t id = 0; id < m_idx.vPep.size(); ++id)
            _Peptide(static_cast<uint32_t>(id));
        // The recursion yields forms in its own order; sorting makes the list comparable with a
        // search result sorted the same way.
        std::sort(m_vForms.begin(), m_vForms.end());
        return m_vForms;
    }

    // Every form of every peptide, whatever its mass.
    std::vector<ModSearch::CModForm> All() { return Find(0, UINT64_MAX / 2); }

private:
    // Site 0 is the N-terminus, 1 to tLen are residues and tLen + 1 is the C-terminus. A terminal
    // modification with letters is checked against the first or last residue.
    bool _Allowed(const ModSearch::CModification &m, uint16_t tSite) const
    {
        using ModSearch::EModSite;
        const size_t tLen = m_strSQ.size();
        const bool bNSite = tSite == 0, bCSite = tSite == tLen + 1;
        switch (m.m_eSite) {
        // The two site tests come first and keep tSite - 1 inside the sequence.
        case EModSite::Residue: return !bNSite && !bCSite && m.AllowsResidue(m_strSQ[tSite - 1]);
        case EModSite::PeptideN: return bNSite && m.AllowsResidue(m_strSQ[0]);
        case EModSite::ProteinN: return bNSite && m_bProtN && m.AllowsResidue(m_strSQ[0]);
        case EModSite::PeptideC: return bCSite && m.AllowsResidue(m_strSQ[tLen - 1]);
        case EModSite::ProteinC: return bCSite && m_bProtC && m.AllowsResidue(m_strSQ[tLen - 1]);
        }
        return false;
    }

    void _Peptide(uint32_t id)
    {
        const suitetest::CIndexedPep &pep = m_idx.vPep[id];
        m_strSQ = pep.strSQ;
        m_bProtN = m_bProtC = false;
        // Termini are found by comparing text, so a peptide counts as terminal if it begins or
        // ends any protein, even if it also occurs elsewhere.
        for (const std::string &p : m_idx.vProteins) {
            if (p.size() < m_strSQ.size())
                continue;
            // The second test allows for a removed leading M: PEPTIDEK counts as N-terminal in
            // MPEPTIDEK.
            if (p.compare(0, m_strSQ.size(), m_strSQ) == 0 ||
                (p[0] == 'M' && p.size() > m_strSQ.size() && p.compare(1, m_strSQ.size(), m_strSQ) == 0))
                m_bProtN = true;
            if (p.compare(p.size() - m_strSQ.size(), m_strSQ.size(), m_strSQ) == 0)
                m_bProtC = true;
        }
        m_tID = id;
        m_tBase = pep.stRec.tMass;
        // One slot per site, both termini included; -1 means no fixed modification.
        m_vFixedAt.assign(m_strSQ.size() + 2, -1);
        // Only the termini get fixed modifications. The inner loop stops once a slot is filled, so
        // the first fitting one wins.
        for (uint16_t tSite : {uint16_t(0), uint16_t(m_strSQ.size() + 1)})
            for (size_t i = 0; i < m_set.Mods().size() && m_vFixedAt[tSite] < 0; ++i)
                if (m_set.Mods()[i].m_eKind == ModSearch::EModKind::Fixed && _Allowed(m_set.Mods()[i], tSite))
                    m_vFixedAt[tSite] = static_cast<int>(i);
        m_vPlaced.clear();
        m_vnUsed.assign(m_set.Mods().size(), 0);
        _Site(0, 0, static_cast<int64_t>(m_tBase));
    }

    // Decides one site per call and recurses to the next. With Oxidation alone and two M residues
    // this gives four forms, or three if MaxMods is 1.
    void _Site(uint16_t tSite, int nVariable, int64_t tMass)
    {
        if (tSite == m_strSQ.size() + 2) {
            // The comparison is signed, so a mass driven below zero fails the lower bound instead
            // of wrapping to a huge value. The upper bound must fit int64_t; All passes exactly
            // its maximum.
            if (tMass >= static_cast<int64_t>(m_tLow) && tMass <= static_cast<int64_t>(m_tHigh))
                m_vForms.push_back({static_cast<uint64_t>(tMass), m_tID, m_tBase, m_strSQ, m_vPlaced});
            return;
        }
        // A fixed modification has no bare alternative, keeps variable ones off its terminus and
        // does not count towards MaxMods.
        if (m_vFixedAt[tSite] >= 0) {
            const size_t i = static_cast<size_t>(m_vFixedAt[tSite]);
            m_vPlaced.push_back({tSite, static_cast<uint16_t>(i)});
            _Site(tSite + 1, nVariable, tMass + m_vtDelta[i]);
            m_vPlaced.pop_back();
            return;
        }
        // Must come before the limit test, or forms that have used up MaxMods would never reach
        // the end and be recorded.
        _Site(tSite + 1, nVariable, tMass);
        if (nVariable == m_set.MaxMods())
            return;
        for (size_t i = 0; i < m_set.Mods().size(); ++i) {
            const ModSearch::CModification &m = m_set.Mods()[i];
            if (m.m_eKind == ModSearch::EModKind::Fixed || !_Allowed(m, tSite))
                continue;
            if (m.m_nMax >= 0 && m_vnUsed[i] >= m.m_nMax)
                continue;
            // The count and the placement are undone after the recursion, so the next modification
            // starts from the same state.
            ++m_vnUsed[i];
            m_vPlaced.push_back({tSite, static_cast<uint16_t>(i)});
            _Site(tSite + 1, nVariable + 1, tMass + m_vtDelta[i]);
            m_vPlaced.pop_back();
            --m_vnUsed[i];
        }
    }

    const CBuiltIndex &m_idx;
    const ModSearch::CModSet &m_set;
    std::vector<int64_t> m_vtDelta;
    std::vector<ModSearch::CModForm> m_vForms;
    uint64_t m_tLow = 0, m_tHigh = 0;
    // From here on, the members are working state for the current peptide, set by _Peptide and
    // shared by the recursion.
    std::string m_strSQ;
    bool m_bProtN = false, m_bProtC = false;
    uint32_t m_tID = 0, m_tBase = 0;
    std::vector<int> m_vFixedAt;
    std::vector<ModSearch::CPlacedMod> m_vPlaced;
    std::vector<int> m_vnUsed;
};

} // namespace modtest

#endif
