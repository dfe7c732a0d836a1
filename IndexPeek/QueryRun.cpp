#include "QueryRun.h"

#include <charconv>
#include <iostream>
#include <unistd.h>

#include "ErrInfo.h"
#include "MassWindow.h"

using proteomics_sdk::CErrInfo;

namespace {

constexpr size_t RESULT_BUFFER_SIZE = 1 << 20;

[[noreturn]] void FailResult(const char *szDetail, const std::string &strResultPath)
{
    CErrInfo err("CQueryRun", "Run", szDetail);
    err.Append("strResultFile = " + strResultPath);
    proteomics_sdk::ThrowErr(err);
}

} // namespace

void CQueryRun::Run(const std::string &strPQueryName)
{
    // A missing file is no failure of its own, but its defaults name no index:
    // say so before the reader's failure does less clearly.
    if (access(strPQueryName.c_str(), R_OK) != 0)
        std::cerr << "Can't read pquery file: " << strPQueryName << "; every parameter takes its default." << std::endl;
    m_query.ReadPQuery(strPQueryName);
    _PQUERY &stQuery = m_query.m_pQueryPara;
    if (stQuery.strResult.empty())
        stQuery.strResult = "pquery.txt";
    std::cout << "Path: " << stQuery.strPath << std::endl;
    std::cout << "Result file name: " << stQuery.strResult << std::endl;
    // The path is expected to end in a separator; none is added.
    const std::string strResultPath = stQuery.strPath + stQuery.strResult;

    m_pReader.reset(m_factory.GetPeptideReader(stQuery.tPepMap == 1 ? PeptideIndex::Peptide_FileType_Index_Map
                                                                     : PeptideIndex::Peptide_FileType_Index_Disk));
    m_bSQEX = stQuery.tShowSQEX != 0;
    m_pReader->Open(stQuery.strPath, stQuery.strMetaName, true,
                    stQuery.tProMap == 1 ? ProteinIndex::Protein_Random_Index_Map
                                         : ProteinIndex::Protein_Random_Index_Disk,
                    m_bSQEX);

    const CMassWindow window(*m_pReader, stQuery.tMinMass, stQuery.tMaxMass);
    const uint32_t tLowID = window.GetLowID(), tHighID = window.GetHighID();
    std::cout << "\tMass: " << stQuery.tMinMass << ", " << stQuery.tMaxMass << "." << std::endl;
    std::cout << "\tID: " << tLowID << ", " << tHighID << "." << std::endl << std::endl;

    FilePtr fp = _OpenResult(strResultPath);
    _WriteHeader(fp.get());

    uint32_t tPercent = 0;
    std::cout << "go to for" << std::endl;
    for (uint32_t i = window.GetFirst(); i < window.GetEnd(); ++i) {
        ShowProcess(tHighID - tLowID, i - tLowID, tPercent);
        m_pReader->GetByID(m_stPep, i);
        const std::string_view strPep = _Peptide();
        if (!stQuery.strSubString.empty() && strPep.find(stQuery.strSubString) == std::string_view::npos)
            continue;
        _WritePeptide(fp.get(), strPep);
    }
    m_pReader->Close();
    _CloseResult(std::move(fp), strResultPath);
}

std::string_view CQueryRun::_Peptide() const
{
    std::string_view str = m_stPep.strSQ;
    if (m_bSQEX && str.size() >= 4) // "K.PEPTIDE.S"
        str = str.substr(2, str.size() - 4);
    return str;
}

CQueryRun::FilePtr CQueryRun::_OpenResult(const std::string &strResultPath) const
{
    FilePtr fp(std::fopen(strResultPath.c_str(), "w"));
    if (!fp)
        FailResult("can't open result file!", strResultPath);
    std::setvbuf(fp.get(), nullptr, _IOFBF, RESULT_BUFFER_SIZE);
    return fp;
}

void CQueryRun::_CloseResult(FilePtr fp, const std::string &strResultPath) const
{
    // Write errors (a full disk) surface here at the latest.
    const bool bWritten = !std::ferror(fp.get());
    if (std::fclose(fp.release()) != 0 || !bWritten)
        FailResult("can't write result file!", strResultPath);
}

void CQueryRun::_WriteHeader(std::FILE *fp) const
{
    const _PQUERY &st = m_query.m_pQueryPara;
    if (st.tShowMass == 1)
        std::fputs("Mass\t\t", fp);
    if (st.tShowSQ == 1)
        std::fputs("SQ\t\t", fp);
    if (st.tShowLen == 1)
        std::fputs("Len\t\t", fp);
    if (st.tShowMissCleaveSites == 1)
        std::fputs("Miss Cleavages\t\t", fp);
    if (st.tShowPep2Pro == 1)
        std::fputs("ProIDs\t\t", fp);
    std::fputc('\n', fp);
}

void CQueryRun::_WritePeptide(std::FILE *fp, std::string_view strPep)
{
    // The line is formatted by hand and written at once: a printf call per
    // column would cost more than reading the peptide.
    const _PQUERY &st = m_query.m_pQueryPara;
    std::string &strLine = m_strLine;
    strLine.clear();
    if (st.tShowMass == 1)
        _AppendMass(m_stPep.dfMass);
    if (st.tShowSQ == 1)
        strLine.append(m_stPep.strSQ).append("\t\t");
    if (st.tShowLen == 1)
        _AppendNumber(static_cast<uint32_t>(strPep.size()));
    if (st.tShowMissCleaveSites == 1)
        _AppendNumber(m_stPep.cMiss);
    if (st.tShowPep2Pro == 1) {
        m_vtProID.clear(); // the reader appends
        m_pReader->GetProIDByPos(m_stPep.cDatNum, m_stPep.tInvertedFilesPos, m_vtProID);
        _AppendNumber(static_cast<uint32_t>(m_vtProID.size()));
        for (uint32_t tProID : m_vtProID)
            _AppendNumber(tProID);
    }
    strLine.push_back('\n');
    std::fwrite(strLine.data(), 1, strLine.size(), fp);
}

void CQueryRun::_AppendNumber(uint32_t t)
{
    char sz[16];
    const auto res = std::to_chars(sz, sz + sizeof sz, t);
    m_strLine.append(sz, res.ptr).append("\t\t");
}

void CQueryRun::_AppendMass(double dfMass)
{
    // Fixed with six decimals, correctly rounded: the digits of "%.6lf".
    char sz[400];
    const auto res = std::to_chars(sz, sz + sizeof sz, dfMass, std::chars_format::fixed, 6);
    m_strLine.append(sz, res.ptr).append("\t\t");
}

void CQueryRun::ShowProcess(uint32_t tSum, uint32_t tCurrent, uint32_t &tPercent)
{
    proteomics_sdk::GuardErr("IndexPeek", "ShowProcess", "", "", [&] {
        const uint32_t tStep = tSum / 100;
        if (tCurrent + 1 == tSum) {
            std::printf("\r        Processing %% 100 , Current No. = %d \n", static_cast<int>(tCurrent));
            return;
        }
        if (tPercent * tStep == tCurrent) {
            std::printf("\r        Processing %% %d , Current No. = %d , size = %d ", static_cast<int>(tPercent),
                        static_cast<int>(tCurrent), static_cast<int>(tSum));
            if (tPercent <= 98)
                ++tPercent;
        }
    });
}
