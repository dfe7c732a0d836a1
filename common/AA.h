#ifndef PROTEOMICS_SDK_AA_H
#define PROTEOMICS_SDK_AA_H

#include <cstdint>
#include <string>

#include <peptideindex/common/MassUnit.h>

namespace proteomics_sdk {

// Integer masses are daltons x MASS_MULTIPLIER, truncated. The product is formed in
// extended precision so that e.g. Asp's single-precision mono mass gives
// 11502693 exactly; out-of-range masses wrap like the unsigned field does.
inline uint32_t AAMassToInt(double lfMass)
{
    long double x = static_cast<long double>(lfMass) * static_cast<long double>(MASS_MULTIPLIER);
    if (!(x > -9.2e18L && x < 9.2e18L))
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(x));
}

// One residue of the amino-acid table.
class CAA {
public:
    CAA() = default;
    CAA(char cAA, const std::string &strShortName, const std::string &strName, double lfAvrgMass, double lfMonoMass,
        double lfExtra = 0.0)
        : m_cAA(cAA), m_strShortName(strShortName), m_strName(strName), m_lfAvrgMass(lfAvrgMass),
          m_lfMonoMass(lfMonoMass), m_lfExtra(lfExtra)
    {
        UpdateIntMass();
    }
    virtual ~CAA() = default;
    CAA(const CAA &) = default;
    CAA &operator=(const CAA &) = default;

    void UpdateIntMass()
    {
        m_tAvrgMass = AAMassToInt(m_lfAvrgMass);
        m_tMonoMass = AAMassToInt(m_lfMonoMass);
    }

    char m_cAA = 'A';
    std::string m_strShortName = "Ala";
    std::string m_strName = "Alanine";
    double m_lfAvrgMass = static_cast<double>(71.0788f);
    double m_lfMonoMass = static_cast<double>(71.03711f);
    double m_lfExtra = 0.0;
    uint32_t m_tAvrgMass = 7107879;
    uint32_t m_tMonoMass = 7103710;
};

} // namespace proteomics_sdk

#endif
