/*
 * Checks peptide limits against fixed ranges before storing them. Each setter hands its value to a
 * shared check that returns or throws, and assigns only afterwards, so a rejected value leaves the
 * previous limit in force. The method name and label passed along only shape the error text.
 */
#include <peptideindex/chemistry/PepFilter.h>

#include <peptideindex/common/ErrInfo.h>

using proteomics_sdk::CErrInfo;

namespace PeptideIndex {

namespace {

// The rejected mass is printed rounded half up, truncated toward zero.
void CheckMass(double lfMass, const char *szMethod, const char *szLabel)
{
    // Both bounds are accepted. NaN fails these comparisons and is therefore rejected as well.
    if (lfMass >= CPepFilter::MIN_PEP_MASS && lfMass <= CPepFilter::MAX_PEP_MASS)
        return;
    CErrInfo err("CPepFilter", szMethod, "Mass invalid");
    double lfRounded = lfMass + 0.5;
    // Converting a double that does not fit the integer type is undefined, so huge values and NaN
    // are shown as 0. For example, 399.2 becomes 399.7 and is shown as 399, while 1e12 is shown as
    // 0.
    long long llShown = lfRounded > -2e9 && lfRounded < 2e9 ? static_cast<long long>(lfRounded) : 0;
    err.Append(proteomics_sdk::ErrNum(szLabel, llShown));
    proteomics_sdk::ThrowErr(err);
}

void CheckLength(uint32_t tLength, const char *szMethod)
{
    if (tLength >= CPepFilter::MIN_PEP_LENGTH && tLength <= CPepFilter::MAX_PEP_LENGTH)
        return;
    CErrInfo err("CPepFilter", szMethod, "Length invalid");
    err.Append(proteomics_sdk::ErrNum("tMax = ", tLength));
    proteomics_sdk::ThrowErr(err);
}

} // namespace

void CPepFilter::SetMinPepLength(uint32_t tLength)
{
    CheckLength(tLength, "SetMinPepLength");
    m_tMinPepLength = tLength;
}

void CPepFilter::SetMaxPepLength(uint32_t tLength)
{
    CheckLength(tLength, "SetMaxPepLength");
    m_tMaxPepLength = tLength;
}

void CPepFilter::SetMinPepMass(double lfMass)
{
    CheckMass(lfMass, "SetMinPepMass", "lfMinMass = ");
    m_lfMinPepMass = lfMass;
}

void CPepFilter::SetMaxPepMass(double lfMass)
{
    CheckMass(lfMass, "SetMaxPepMass", "lfMaxMass = ");
    m_lfMaxPepMass = lfMass;
}

void CPepFilter::SetMinPepMassAllowed(double lfMass)
{
    CheckMass(lfMass, "SetMinPepMassAllowed", "lfMinMass = ");
    m_lfMinPepMassAllowed = lfMass;
}

void CPepFilter::SetMaxPepMassAllowed(double lfMass)
{
    CheckMass(lfMass, "SetMaxPepMassAllowed", "lfMaxMass = ");
    m_lfMaxPepMassAllowed = lfMass;
}

} // namespace PeptideIndex
