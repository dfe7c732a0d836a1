#ifndef PROTEOMICS_SDK_PROTEIN_H
#define PROTEOMICS_SDK_PROTEIN_H

#include <cstdint>
#include <string>
#include <vector>

namespace proteomics_sdk {

// One literature reference of a flat-file entry.
struct _PRO_REFERENCE {
    std::string strRN, strRP, strRC, strRX, strRG, strRA, strRT, strRL;
};

// One cross-reference: database name and identifier.
struct _PRO_CROSSREF {
    std::string strDB, strID;
};

// One sequence feature: key, start, end and description.
struct _PRO_FEATURE {
    std::string strKey, strFrom, strTo, strDescription;
};

// The part of a protein every plug-in touches.
class CProteinCore {
public:
    CProteinCore() = default;
    CProteinCore(const CProteinCore &) = default;
    CProteinCore &operator=(const CProteinCore &) = default;
    virtual ~CProteinCore() = default;

    // Owned by callers; no plug-in reads or sets it. Zero rather than
    // indeterminate so that copying a fresh record is well defined.
    std::int32_t m_nProID = 0;
    std::string m_strAC;
    std::string m_strDE;
    std::string m_strSQ;
};

// The protein record the plug-ins exchange by value. Readers fill the
// accession, description, sequence and (DAT only) the entry name and
// organism; the other fields travel untouched.
class CProtein : public CProteinCore {
public:
    CProtein() = default;
    CProtein(const CProtein &) = default;
    CProtein &operator=(const CProtein &) = default;
    ~CProtein() override = default;

    std::string m_strID;
    std::string m_strDT;
    std::string m_strGN;
    std::string m_strOS;
    std::string m_strOC;
    std::string m_strOX;
    std::string m_strOG;
    std::string m_strCC;
    std::vector<_PRO_REFERENCE> m_vReference;
    std::vector<_PRO_CROSSREF> m_vCrossRef;
    std::string m_strPE;
    std::string m_strKW;
    std::vector<std::string> m_vstrKeyword;
    std::vector<_PRO_FEATURE> m_vFeature;
    std::string m_strSQHead;
};

} // namespace proteomics_sdk

#endif
