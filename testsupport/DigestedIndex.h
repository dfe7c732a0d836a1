#ifndef SUITETEST_DIGESTEDINDEX_H
#define SUITETEST_DIGESTEDINDEX_H

// What a one-range build of a small database must hold, worked out by calling
// the digestion routines protein by protein: the distinct peptides by mass and
// sequence with their protein lists, and the number of generated records.
// Needs libCleaveBase.

#include <peptideindex/digest/DigestSimulator.h>
#include <peptideindex/testsupport/IndexFiles.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace suitetest {

struct CDigestedIndex {
    uint64_t lGenerated = 0;
    uint64_t lWeightless = 0; // generated records holding U or J (weightless in the built-in table)
    std::vector<CIndexedPep> vPep; // by mass, then sequence; only strSQ, tMass and vtProID are set
};

// tCleaveWay as the builders take it: 0 specific, 1 semi-specific, 2 non-specific.
inline CDigestedIndex DigestIndex(const std::vector<std::string> &vProteins, uint32_t tCleaveWay,
                                  const proteomics_sdk::CEnzyme &enzyme, const PeptideIndex::CPepFilter &filter,
                                  bool bMono, const PeptideIndex::CPepCalcFunc &calc = PeptideIndex::CPepCalcFunc())
{
    PeptideIndex::CDigestSimulator sim;
    std::map<std::pair<uint32_t, std::string>, std::vector<uint32_t>> mapPep;
    CDigestedIndex out;
    const uint32_t tMiss = filter.GetMaxMissedClvg();
    for (uint32_t i = 0; i < vProteins.size(); ++i) {
        const std::string &strSQ = vProteins[i];
        std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> vFound; // mass, (pos, len)
        if (tCleaveWay == 2) {
            std::vector<PeptideIndex::_PEP_INFO_EX_TAG> v;
            sim.NoneEnzymeDigestPros1(strSQ, calc, bMono, tMiss, &filter, v, 0, i, 0);
            for (const auto &r : v)
                vFound.push_back({r.tMass, {r.tPos, r.cLen}});
        } else {
            std::vector<PeptideIndex::_PEP_INFO_EX> v;
            if (tCleaveWay == 1)
                sim.SemiDigestPros1(strSQ, enzyme, calc, bMono, tMiss, &filter, v, 0, i, 0);
            else
                sim.DigestPros2(strSQ, enzyme, calc, bMono, tMiss, &filter, v, 0, i, 0);
            for (const auto &r : v)
                vFound.push_back({r.tMass, {r.tPos, r.cLen}});
        }
        out.lGenerated += vFound.size();
        for (const auto &f : vFound) {
            out.lWeightless += strSQ.substr(f.second.first, f.second.second).find_first_of("UJ") != std::string::npos;
            std::vector<uint32_t> &vtPro = mapPep[{f.first, strSQ.substr(f.second.first, f.second.second)}];
            if (vtPro.empty() || vtPro.back() != i)
                vtPro.push_back(i);
        }
    }
    for (const auto &kv : mapPep) {
        CIndexedPep pep;
        pep.stRec.tMass = kv.first.first;
        pep.strSQ = kv.first.second;
        pep.vtProID = kv.second;
        out.vPep.push_back(pep);
    }
    return out;
}

// The same without the peptides holding U or J, as a build that leaves them out holds it.
inline CDigestedIndex WithoutWeightless(const CDigestedIndex &all)
{
    CDigestedIndex out;
    out.lGenerated = all.lGenerated - all.lWeightless;
    for (const CIndexedPep &pep : all.vPep)
        if (pep.strSQ.find_first_of("UJ") == std::string::npos)
            out.vPep.push_back(pep);
    return out;
}

// The ranges of an index read back, flattened and put in the order above
// (the tag flow orders peptides of equal mass by tag, not by sequence).
inline std::vector<CIndexedPep> ByMassAndSequence(const std::vector<std::vector<CIndexedPep>> &vRanges)
{
    std::vector<CIndexedPep> v;
    for (const auto &vRange : vRanges)
        v.insert(v.end(), vRange.begin(), vRange.end());
    std::stable_sort(v.begin(), v.end(), [](const CIndexedPep &a, const CIndexedPep &b) {
        return std::tie(a.stRec.tMass, a.strSQ) < std::tie(b.stRec.tMass, b.strSQ);
    });
    return v;
}

// One line per peptide, for comparisons whose failures read well.
inline std::vector<std::string> Lines(const std::vector<CIndexedPep> &vPep)
{
    std::vector<std::string> v;
    for (const CIndexedPep &pep : vPep) {
        std::string str = std::to_string(pep.stRec.tMass) + " " + pep.strSQ + " [";
        for (uint32_t t : pep.vtProID)
            str += " " + std::to_string(t);
        v.push_back(str + " ]");
    }
    return v;
}

} // namespace suitetest

#endif
