/*
 * Brings the three peptide record types to one form, so that output of different digestion
 * routines can be compared directly. ToRecs converts a list through the ToRec overload for its
 * type, Sorted removes differences in order, and the stream operator lets GoogleTest print a
 * mismatch.
 */
#ifndef PEPTIDEINDEX_TESTS_DIGESTTESTUTIL_H
#define PEPTIDEINDEX_TESTS_DIGESTTESTUTIL_H

// Record keys for comparing what the digestion routines produce.

#include <peptideindex/format/PeptideIndex.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace DigestTest {

// Every field digestion fills, as one comparable value.
struct Rec {
    uint32_t tMass, tPos, tProID;
    double lfTag;
    unsigned cLen, cMiss, cDatNum;
    bool operator<(const Rec &o) const
    {
        // Ties the same fields as operator==, so records that sort as equivalent are also equal
        // and two sorted lists can be compared element by element.
        return std::tie(tPos, cLen, cMiss, tMass, tProID, lfTag, cDatNum) <
               std::tie(o.tPos, o.cLen, o.cMiss, o.tMass, o.tProID, o.lfTag, o.cDatNum);
    }
    bool operator==(const Rec &o) const
    {
        return std::tie(tPos, cLen, cMiss, tMass, tProID, lfTag, cDatNum) ==
               std::tie(o.tPos, o.cLen, o.cMiss, o.tMass, o.tProID, o.lfTag, o.cDatNum);
    }
};

inline std::ostream &operator<<(std::ostream &os, const Rec &r)
{
    return os << "{pos " << r.tPos << " len " << r.cLen << " miss " << r.cMiss << " mass " << r.tMass << " pro "
              << r.tProID << " dat " << r.cDatNum << " tag " << r.lfTag << "}";
}

// Fields this type lacks become 0, so it matches an extended record only if that one has protein
// and range number 0.
inline Rec ToRec(const PeptideIndex::_PEP_INFO &p) { return {p.tMass, p.tPos, 0, 0.0, p.cLen, p.cMiss, 0}; }
inline Rec ToRec(const PeptideIndex::_PEP_INFO_EX &p)
{
    return {p.tMass, p.tPos, p.tProID, 0.0, p.cLen, p.cMiss, p.cDatNum};
}
inline Rec ToRec(const PeptideIndex::_PEP_INFO_EX_TAG &p)
{
    return {p.tMass, p.tPos, p.tProID, p.lfTag, p.cLen, p.cMiss, p.cDatNum};
}

template <class T> std::vector<Rec> ToRecs(const std::vector<T> &v)
{
    std::vector<Rec> out;
    for (const T &p : v)
        out.push_back(ToRec(p));
    return out;
}

// Takes its list by value, so the caller's order is kept.
inline std::vector<Rec> Sorted(std::vector<Rec> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace DigestTest

#endif
