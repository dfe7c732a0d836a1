#ifndef PROTEOMICS_SDK_ENZYME_H
#define PROTEOMICS_SDK_ENZYME_H

#include <string>

namespace proteomics_sdk {

// A protease: the residues it cuts at, on which side, and the residues that
// block a cut when they follow the cleavage residue.
class CEnzyme {
public:
    CEnzyme() = default;
    CEnzyme(const std::string &strName, const std::string &strCleave, const std::string &strNotCleave, bool bNTerm)
        : m_bNTerm(bNTerm), m_strName(strName), m_strCleave(strCleave), m_strNotCleave(strNotCleave)
    {
    }
    virtual ~CEnzyme() = default;
    CEnzyme(const CEnzyme &) = default;
    CEnzyme &operator=(const CEnzyme &) = default;

    bool m_bNTerm = false;
    std::string m_strName;
    std::string m_strCleave;
    std::string m_strNotCleave;
};

} // namespace proteomics_sdk

#endif
