/*
 * Writes a modified peptide as text by sorting its placed modifications into three places and then
 * joining these around the residues. The set must be the one the form was made with, since each
 * placement names its modification by its index there.
 */
#include <peptideindex/modsearch/ProForma.h>

#include <cstdio>

namespace ModSearch {

namespace {

std::string Tag(const CModSet &set, uint16_t tMod, bool bMono)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%+.4f]", set.Mods()[tMod].Delta(bMono));
    return buf;
}

} // namespace

std::string CProForma::Format(const CModForm &form, const CModSet &set, bool bMono)
{
    const size_t tLen = form.strSQ.size();
    std::string strN, strC;
    std::vector<std::string> vAfter(tLen);
    for (const CPlacedMod &m : form.vMods) {
        // Site 0 is the N-terminus, 1 to tLen are the residues counted from one, and anything
        // higher is the C-terminus.
        if (m.tSite == 0)
            strN += Tag(set, m.tMod, bMono);
        else if (m.tSite > tLen)
            strC += Tag(set, m.tMod, bMono);
        else
            vAfter[m.tSite - 1] += Tag(set, m.tMod, bMono);
    }
    std::string str;
    if (!strN.empty())
        str += strN + "-";
    for (size_t i = 0; i < tLen; ++i)
        str += form.strSQ[i] + vAfter[i];
    if (!strC.empty())
        str += "-" + strC;
    return str;
}

} // namespace ModSearch
