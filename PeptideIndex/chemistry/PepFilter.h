#ifndef PEPTIDEINDEX_PEPFILTER_H
#define PEPTIDEINDEX_PEPFILTER_H

#include <cstdint>

namespace PeptideIndex {

// Mass, length and missed-cleavage limits of the peptides an index keeps.
// Setters keep lengths in [4, 100] and masses in [400, 10000] Da; they do not
// compare minimum with maximum.
class CPepFilter {
public:
    CPepFilter() = default;

    uint32_t GetMaxMissedClvg() const { return m_tMaxMissedClvg; }
    uint32_t GetMinPepLength() const { return m_tMinPepLength; }
    uint32_t GetMaxPepLength() const { return m_tMaxPepLength; }
    double GetMinPepMass() const { return m_lfMinPepMass; }
    double GetMaxPepMass() const { return m_lfMaxPepMass; }

    void SetMaxMissedClvg(uint32_t tMissed) { m_tMaxMissedClvg = tMissed; }
    void SetMinPepLength(uint32_t tLength);
    void SetMaxPepLength(uint32_t tLength);
    void SetMinPepMass(double lfMass);
    void SetMaxPepMass(double lfMass);
    void SetMinPepMassAllowed(double lfMass);
    void SetMaxPepMassAllowed(double lfMass);

    bool IsLowerMinPepMass(double lfMass) const { return lfMass < m_lfMinPepMass; }
    bool IsUpperMaxPepMass(double lfMass) const { return lfMass > m_lfMaxPepMass; }
    bool IsLowerMinPepLength(uint32_t tLength) const { return tLength < m_tMinPepLength; }
    bool IsUpperMaxPepLength(uint32_t tLength) const { return tLength > m_tMaxPepLength; }
    bool IsUpperMaxMissClvg(uint32_t tMissed) const { return tMissed > m_tMaxMissedClvg; }

    // A zero length or an exact 0.0 mass skips that test.
    bool IsPassed(uint32_t tLength, double lfMass, uint32_t tMissed) const
    {
        if (lfMass != 0.0 && (IsLowerMinPepMass(lfMass) || IsUpperMaxPepMass(lfMass)))
            return false;
        if (tLength != 0 && (IsUpperMaxPepLength(tLength) || IsLowerMinPepLength(tLength)))
            return false;
        return !IsUpperMaxMissClvg(tMissed);
    }

private:
    uint32_t m_tMaxMissedClvg = 3;
    uint32_t m_tMinPepLength = 4;
    uint32_t m_tMaxPepLength = 100;
    double m_lfMinPepMass = 400.0;
    double m_lfMaxPepMass = 10000.0;
    double m_lfMinPepMassAllowed = 0.0;
    double m_lfMaxPepMassAllowed = 0.0;
};

} // namespace PeptideIndex

#endif
