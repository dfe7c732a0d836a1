#ifndef PEPTIDEINDEX_PEPCALCFUNC_H
#define PEPTIDEINDEX_PEPCALCFUNC_H

#include <peptideindex/chemistry/AATableReport.h>
#include <peptideindex/common/MapAAMass.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PeptideIndex {

// Weighs residues and residue strings (plain residue sums, no water or proton)
// from the built-in table, optionally extended by an aa.ini file.
class CPepCalcFunc {
public:
    CPepCalcFunc();
    explicit CPepCalcFunc(std::string strAAPath);

    void SetAAPath(std::string strAAPath) { m_strAAPath = std::move(strAAPath); }
    const std::string &GetAAPath() const { return m_strAAPath; }
    // Rebuilds the table: built-in contents plus the aa.ini at the stored path.
    void SetMapAA();
    // What the last SetMapAA read.
    const CAATableReport &GetAAReport() const { return m_report; }

    double GetfAAMass(char cAA, bool bMono) const
    {
        unsigned char u = static_cast<unsigned char>(cAA - 'A');
        return u > 25 ? 0.0 : (bMono ? m_lfMono[u] : m_lfAvrg[u]);
    }
    uint32_t GettAAMass(char cAA, bool bMono) const
    {
        unsigned char u = static_cast<unsigned char>(cAA - 'A');
        return u > 25 ? 0 : (bMono ? m_tMono[u] : m_tAvrg[u]);
    }

    void SumSQResiduesMass(double &lfMass, const std::string &strSQ, bool bMono) const;
    void SumSQResiduesMass(uint32_t &tMass, const std::string &strSQ, bool bMono) const;
    void CalcPepMHMass(double &lfMass, const std::string &strSQ, bool bMono) const;
    void CalcPepMHMass(uint32_t &tMass, const std::string &strSQ, bool bMono) const;

    // Masses of every byte value: 'A'..'Z' from the table, every other byte 0.
    // Lets hot loops weigh a residue with one indexed load.
    void FillByteMassTable(double *plfTable256, bool bMono) const;
    const proteomics_sdk::CMapAAMass &GetMapAA() const { return m_mapAA; }

private:
    void _UpdateFlatTables();

    proteomics_sdk::CMapAAMass m_mapAA;
    std::string m_strAAPath;
    CAATableReport m_report;
    // Copies of the table's 'A'..'Z' entries, refreshed whenever the table changes.
    double m_lfMono[26];
    double m_lfAvrg[26];
    uint32_t m_tMono[26];
    uint32_t m_tAvrg[26];
};

} // namespace PeptideIndex

#endif
