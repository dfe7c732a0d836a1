#ifndef PROTEOMICS_SDK_ENZYMETABLE_H
#define PROTEOMICS_SDK_ENZYMETABLE_H

// The enzymes known by name. Builders and tools take their default from here.

#include <peptideindex/common/Enzyme.h>

#include <string>
#include <vector>

namespace proteomics_sdk {

// Names are unique; the first is the default.
inline const std::vector<CEnzyme> &BuiltInEnzymes()
{
    static const std::vector<CEnzyme> vEnzymes = {
        CEnzyme("Trypsin", "KR", "P", false), CEnzyme("Trypsin_P", "KR", "", false),
        CEnzyme("LysC", "K", "P", false),     CEnzyme("LysN", "K", "", true),
        CEnzyme("ArgC", "R", "P", false),     CEnzyme("AspN", "D", "", true),
        CEnzyme("GluC", "E", "P", false),     CEnzyme("Chymotrypsin", "FWYL", "P", false),
    };
    return vEnzymes;
}

inline const CEnzyme &DefaultEnzyme() { return BuiltInEnzymes().front(); }

// False, enzyme unchanged, for a name that is not built in.
inline bool FindEnzyme(const std::string &strName, CEnzyme &enzyme)
{
    for (const CEnzyme &e : BuiltInEnzymes())
        if (e.m_strName == strName) {
            enzyme = e;
            return true;
        }
    return false;
}

inline std::vector<std::string> EnzymeNames()
{
    std::vector<std::string> v;
    for (const CEnzyme &e : BuiltInEnzymes())
        v.push_back(e.m_strName);
    return v;
}

} // namespace proteomics_sdk

#endif
