/*
 * Turns a mass range into a half-open range of identifiers, fixed once the constructor ends. One
 * constructor corrects the reader's approximate look-ups step by step, the other bisects. Both get
 * their masses through _MassOf, which overwrites a member record on each call, and both depend on
 * masses ascending with the identifier.
 */
#include <peptideindex/IndexPeek/MassWindow.h>

#include <algorithm>

CMassWindow::CMassWindow(PeptideIndex::CRandomPeptideReader &reader, uint32_t tMinMass, uint32_t tMaxMass)
    : m_reader(reader)
{
    // Above every storable mass: the reader answers with the last identifier.
    const uint32_t tLast = m_reader.GetIDByMass(UINT32_MAX);
    if (!m_reader.GetByID(m_stPep, tLast))
        return; // no peptides at all
    const uint32_t tNum = tLast + 1;
    const double dfMin = tMinMass, dfMax = tMaxMass;

    uint32_t tFirst = m_reader.GetIDByMass(tMinMass);
    // Going down first reaches the start of a run of equal masses. With masses 400, 500, 500, 600
    // and a minimum of 500, a start at 2 moves down to 1 and stays there.
    while (tFirst > 0 && _MassOf(tFirst - 1) >= dfMin)
        --tFirst;
    while (tFirst < tNum && _MassOf(tFirst) < dfMin)
        ++tFirst;

    uint32_t tEnd = m_reader.GetIDByMass(tMaxMass);
    while (tEnd > 0 && _MassOf(tEnd - 1) > dfMax)
        --tEnd;
    while (tEnd < tNum && _MassOf(tEnd) <= dfMax)
        ++tEnd;

    m_tFirst = tFirst;
    m_tEnd = tEnd;
}

CMassWindow::CMassWindow(PeptideIndex::CRandomPeptideReader &reader, uint32_t tMinMass, uint32_t tMaxMass,
                         uint32_t tPeptideOnlyNum)
    : m_reader(reader), m_bExtended(false)
{
    // m_bExtended is already false here, so _MassOf reads the plain records.
    const double dfMin = tMinMass, dfMax = tMaxMass;
    m_tFirst = _Bisect(tPeptideOnlyNum, [&](uint32_t tID) { return _MassOf(tID) >= dfMin; });
    // Strictly above, so that a peptide exactly at the upper bound stays inside.
    m_tEnd = _Bisect(tPeptideOnlyNum, [&](uint32_t tID) { return _MassOf(tID) > dfMax; });
}

template <class Above>
uint32_t CMassWindow::_Bisect(uint32_t tNum, Above fnAbove)
{
    uint32_t tLow = 0, tHigh = tNum;
    // Identifiers below tLow fail fnAbove and those from tHigh on meet it. If none meets it the
    // result is tNum; a tNum of 0 reads nothing.
    while (tLow < tHigh) {
        const uint32_t tMid = tLow + (tHigh - tLow) / 2;
        if (fnAbove(tMid))
            tHigh = tMid;
        else
            tLow = tMid + 1;
    }
    return tLow;
}

double CMassWindow::_MassOf(uint32_t tID)
{
    if (!m_bExtended) {
        m_reader.GetByID(m_stPlain, tID);
        return m_stPlain.dfMass;
    }
    m_reader.GetByID(m_stPep, tID);
    return m_stPep.dfMass;
}

uint32_t CMassWindow::GetLowID() const
{
    // Nothing at or below the upper bound: no last identifier to show, so the
    // first is lifted above 0.
    return m_tEnd == 0 ? std::max<uint32_t>(m_tFirst, 1) : m_tFirst;
}

uint32_t CMassWindow::GetHighID() const { return m_tEnd == 0 ? 0 : m_tEnd - 1; }
