#ifndef PEPTIDEINDEX_PEPFILTER_H
#define PEPTIDEINDEX_PEPFILTER_H

#include <cstdint>

namespace PeptideIndex {

// Mass, length and missed-cleavage limits of the peptides an index keeps.
// Setters keep lengths and masses within the limits below; they do not
// compare minimum with maximum.
class CPepFilter {
public:
    // What the setters accept; a new filter spans all of it.
    static constexpr uint32_t MIN_PEP_LENGTH = 4;
    static constexpr uint32_t MAX_PEP_LENGTH = 100;
    static constexpr double MIN_PEP_MASS = 400.0;
    static constexpr double MAX_PEP_MASS = 10000.0;
    // Missed cleavages a new filter allows.
    static constexpr uint32_t DEFAULT_MAX_MISSED_CLVG = 3;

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
    uint32_t m_tMaxMissedClvg = DEFAULT_MAX_MISSED_CLVG;
    uint32_t m_tMinPepLength = MIN_PEP_LENGTH;
    uint32_t m_tMaxPepLength = MAX_PEP_LENGTH;
    double m_lfMinPepMass = MIN_PEP_MASS;
    double m_lfMaxPepMass = MAX_PEP_MASS;
    double m_lfMinPepMassAllowed = 0.0;
    double m_lfMaxPepMassAllowed = 0.0;
};

} // namespace PeptideIndex

#endif
