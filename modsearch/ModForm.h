#ifndef MODSEARCH_MODFORM_H
#define MODSEARCH_MODFORM_H

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace ModSearch {

// One modification placed on a peptide. tSite 0 is the N-terminus, 1 to L
// the residues, L + 1 the C-terminus; tMod indexes the set's Mods().
struct CPlacedMod {
    uint16_t tSite = 0;
    uint16_t tMod = 0;
    bool operator==(const CPlacedMod &o) const { return tSite == o.tSite && tMod == o.tMod; }
    bool operator<(const CPlacedMod &o) const { return std::tie(tSite, tMod) < std::tie(o.tSite, o.tMod); }
};

// One modified form of an indexed peptide.
struct CModForm {
    uint64_t tMass = 0;     // modified mass, mass units
    uint32_t tID = 0;       // the peptide's identifier
    uint32_t tBaseMass = 0; // its stored (unmodified) mass
    std::string strSQ;      // its residues
    std::vector<CPlacedMod> vMods; // by site; fixed ones included

    // Mass order; equal masses by identifier, then by placement.
    bool operator<(const CModForm &o) const
    {
        return std::tie(tMass, tID, vMods) < std::tie(o.tMass, o.tID, o.vMods);
    }
    bool operator==(const CModForm &o) const
    {
        return tMass == o.tMass && tID == o.tID && vMods == o.vMods && strSQ == o.strSQ;
    }
};

} // namespace ModSearch

#endif
