#ifndef PEPTIDEINDEX_PEPTIDEDATCREATER_H
#define PEPTIDEINDEX_PEPTIDEDATCREATER_H

#include "Enzyme.h"
#include "EnzymeTable.h"
#include "FormatLimits.h"
#include "MetaCreater.h"
#include "PepFilter.h"
#include "PeptideIndex.h"
#include "ProteinRandomReaderFactory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PeptideIndex {

class CIndexFile;

// The single-file builder: per mass range one ".pep.dat" of distinct
// peptides (10-byte records, no protein lists) and a meta file with
// bPep2Pro false. Peptides are always specific, monoisotopic and allow up to
// three missed cleavages; the mass kind only names the files.
// Failures of the steps it calls reach the caller unchanged.
class CPeptideDatCreater {
public:
    CPeptideDatCreater();
    virtual ~CPeptideDatCreater();

    void SetFilter(CPepFilter *pFilter)
    {
        if (pFilter)
            m_pFilter = pFilter;
    }
    CPepFilter *GetFilter() const { return m_pFilter; }
    void SetCleaveWay(uint32_t t) { m_tCleaveWay = t; }
    uint32_t GetCleaveWay() const { return m_tCleaveWay; }
    void SetAAListPath(const std::string &strPath) { m_strAAListPath = strPath; }
    std::string GetAAListPath() const { return m_strAAListPath; }
    void SetSortWay(bool b) { m_bSortWay = b; }
    bool GetSortWay() const { return m_bSortWay; }
    void SetMaxMemorySize(uint32_t t) { m_tMaxMemorySize = t; }
    uint32_t GetMaxMemorySize() const { return m_tMaxMemorySize; }
    void SetMassRange(double lf) { m_dfMassRange = lf; }
    double GetMassRange() const { return m_dfMassRange; }
    void SetEnzyme(const proteomics_sdk::CEnzyme &enzyme) { m_enzyme = enzyme; }
    proteomics_sdk::CEnzyme GetEnzyme() const { return m_enzyme; }
    size_t _GetstPepSize() const { return 10; }
    // Leave out the peptides holding a residue that weighs 0 in the table (see
    // CPeptide2ProDatCreater); the count of such peptides, left out or not.
    void SetSkipWeightless(bool bSkip) { m_bSkipWeightless = bSkip; }
    bool GetSkipWeightless() const { return m_bSkipWeightless; }
    // The positions and identifiers of the format are checked at the counting
    // pass (a crossed limit: proteomics_sdk::CFormatLimitError); tests set small maxima.
    void SetFormatMaxima(const CFormatMaxima &stMaxima) { m_stMaxima = stMaxima; }
    uint64_t GetWeightlessPeptides() const { return m_lWeightless; }

    bool Load(const char *szWorkDir, const char *szDBName, const char *szEnzymeName, bool bMono,
              ProteinIndex::ProteinRandomReaderType eType);
    // nDatFlow 1: ranges from estimated counts; otherwise fixed-width ranges.
    bool WritePepMassIndexs(int nDatFlow);

    const CMetaCreater &GetMetaCreater() const { return m_CMetaCreater; }
    const std::vector<double> &GetMassRanges() const { return m_vdfMassRange; }
    // The protein store of the latest Load (nullptr before one), for reports on the database.
    const ProteinIndex::CRandomReader *GetProteinReader() const;

    bool WritePepMassDatsFlow0();
    bool WritePepMassDatsFlow1();
    bool WritePepMassDat(uint32_t tDatNum);
    void _GenerateRePeptides();
    bool _DeleteRePeptides();
    void _OutPutPeptideSQ(const std::string &strFileName, const std::string &strFormat, bool bUniqueOnly);
    void _ComputeMassRange();
    uint64_t _ComputeReserveSize() const;

private:
    void _BuildRanges();
    void _AppendMarked(CIndexFile &file);

    uint32_t m_tMultiplier = MASS_MULTIPLIER;
    uint32_t m_tCleaveWay = 0;
    std::string m_strAAListPath;
    std::string m_strWorkDir;
    ProteinIndex::CProteinRandomReaderFactory m_factory;
    proteomics_sdk::CEnzyme m_enzyme = proteomics_sdk::DefaultEnzyme();
    CPepFilter *m_pFilter = nullptr;
    CMetaCreater m_CMetaCreater;
    std::vector<_PEP_INFO> m_vsDatBlock;
    uint32_t m_tBinShift = 20;
    std::vector<uint32_t> m_vtPepNum;
    std::vector<double> m_vdfMassRange;
    bool m_bSortWay = false;
    uint32_t m_tMaxMemorySize = 536870912;
    double m_dfMassRange = 1000.0;
    bool m_bOutTxt = false;
    bool m_bSkipWeightless = false;
    CFormatMaxima m_stMaxima;
    uint64_t m_lWeightless = 0;
    _META_ITEM m_stMetaItem;
};

} // namespace PeptideIndex

#endif
