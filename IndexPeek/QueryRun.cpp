/*
 * Answers one query: Run checks the query file, turns its mass window into a range of peptide
 * identifiers and writes a line for each peptide that passes the substring filter, or for each
 * modified form when modifications are set. m_bExtended, taken from the index head, decides which
 * record type is read and which columns can exist, so it is set before the peptide-only check and
 * the reading. m_stPep is the shared record: _ReadPeptide fills it, _Peptide and _WritePeptide
 * read it. The result is committed last, so an exception on the way leaves an earlier result
 * alone.
 */
#include <peptideindex/IndexPeek/QueryRun.h>

#include <charconv>
#include <iostream>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/IndexPeek/MassWindow.h>
#include <peptideindex/read/MetaReader.h>
#include <peptideindex/IndexPeek/ProtectedFiles.h>
#include <peptideindex/IndexPeek/QueryCheck.h>
#include <peptideindex/IndexPeek/QueryError.h>
#include <peptideindex/IndexPeek/QueryMods.h>
#include <peptideindex/modsearch/ModSearch.h>
#include <peptideindex/modsearch/ProForma.h>
#include <peptideindex/IndexPeek/ResultFile.h>

void CQueryRun::Run(const std::string &strPQueryName)
{
    // Comes before ReadPQuery, which answers a missing file or section with defaults instead of an
    // error.
    const CQueryCheck check(strPQueryName);
    m_query.ReadPQuery(strPQueryName);
    // A reference, not a copy: what Apply and _CheckPeptideOnly change is what the reader choice,
    // the header and the lines use later.
    _PQUERY &stQuery = m_query.m_pQueryPara;
    check.Apply(stQuery);
    const CQueryMods mods(strPQueryName);
    std::cout << "Path: " << stQuery.strPath << std::endl;
    std::cout << "Result file name: " << stQuery.strResult << std::endl;

    // The head says which records the index holds and names its database.
    PeptideIndex::CMetaReader meta;
    meta.Load(stQuery.strPath, stQuery.strMetaName);
    meta.CloseFile();
    const PeptideIndex::_META_HEAD stHead = meta.GetMetaHead();
    m_bExtended = stHead.bPep2Pro;
    const std::string strResultPath = _ResultPath(check, strPQueryName, stHead);
    _CheckPeptideOnly(check, strPQueryName);
    if (mods.Active() && !m_bExtended)
        throw CQueryError("var_mod or fixed_mod in " + strPQueryName + ": " + stQuery.strMetaName +
                          " is a peptide-only index (IndexBuild --peptide-only); modified peptides need an index "
                          "with protein lists");

    // Exactly 1 picks the mapped reader; 0 and 2 both read from disk.
    m_pReader.reset(m_factory.GetPeptideReader(stQuery.tPepMap == 1 ? PeptideIndex::Peptide_FileType_Index_Map
                                                                     : PeptideIndex::Peptide_FileType_Index_Disk));
    // Tells the reader to put flanking residues round each sequence, and _Peptide to take them off
    // again.
    m_bSQEX = m_bExtended && stQuery.tShowSQEX != 0;
    m_pReader->Open(stQuery.strPath, stQuery.strMetaName, true,
                    stQuery.tProMap == 1 ? ProteinIndex::Protein_Random_Index_Map
                                         : ProteinIndex::Protein_Random_Index_Disk,
                    m_bSQEX);

    const CMassWindow window = m_bExtended ? CMassWindow(*m_pReader, stQuery.tMinMass, stQuery.tMaxMass)
                                           : CMassWindow(*m_pReader, stQuery.tMinMass, stQuery.tMaxMass,
                                                         stHead.tUniquePepSQNum);
    const uint32_t tLowID = window.GetLowID(), tHighID = window.GetHighID();
    std::cout << "\tMass: " << stQuery.tMinMass << ", " << stQuery.tMaxMass << "." << std::endl;
    std::cout << "\tID: " << tLowID << ", " << tHighID << "." << std::endl << std::endl;

    // Created after the index is open and the window found, so a failure there makes no temporary
    // file.
    CResultFile result(strResultPath);
    _WriteHeader(result.Get(), mods.Active());
    if (mods.Active()) {
        _RunModified(mods, result);
        m_pReader->Close();
        result.Commit();
        return;
    }
    uint32_t tPercent = 0;
    // The range is half open. For a window without peptides the printed identifiers can be 7 and
    // 6; the loop is then not entered, and the difference 6 - 7, which would wrap, is not used.
    for (uint32_t i = window.GetFirst(); i < window.GetEnd(); ++i) {
        // Called before the substring filter, because ShowProcess compares for equality and would
        // stop advancing if positions were skipped.
        ShowProcess(tHighID - tLowID, i - tLowID, tPercent);
        _ReadPeptide(i);
        // A view into m_stPep.strSQ, valid until the next _ReadPeptide.
        const std::string_view strPep = _Peptide();
        if (!stQuery.strSubString.empty() && strPep.find(stQuery.strSubString) == std::string_view::npos)
            continue;
        _WritePeptide(result.Get(), strPep);
    }
    m_pReader->Close();
    result.Commit();
}

std::string CQueryRun::_ResultPath(const CQueryCheck &check, const std::string &strPQueryName,
                                   const PeptideIndex::_META_HEAD &stHead) const
{
    // strResult must not be empty, as front() requires, and strPath must already end in a slash,
    // since none is added in the join.
    const _PQUERY &st = m_query.m_pQueryPara;
    // An absolute name is taken as it is: putting path in front of it could only name a wrong file.
    const std::string strResultPath = st.strResult.front() == '/' ? st.strResult : st.strPath + st.strResult;
    // Says in the refusal whether the name came from the query or is the default, which the user
    // did not type.
    const std::string strWhere = check.Given("result_file")
                                     ? "result_file = " + st.strResult + " in " + strPQueryName
                                     : "the default result file " + st.strResult + " (no result_file in " +
                                           strPQueryName + ")";
    CProtectedFiles(st.strPath, st.strMetaName, stHead, strPQueryName).CheckResult(strResultPath, strWhere);
    return strResultPath;
}

void CQueryRun::_CheckPeptideOnly(const CQueryCheck &check, const std::string &strPQueryName)
{
    if (m_bExtended)
        return;
    _PQUERY &st = m_query.m_pQueryPara;
    // tFlag is a reference into the query, so clearing it through the table changes the query
    // itself. bOn differs per row because show_pep2pro acts at exactly 1 and show_sq_ex at any
    // non-zero value.
    const struct {
        const char *szKey;
        uint32_t &tFlag;
        bool bOn;
        const char *szLacks;
    } aColumns[] = {{"show_pep2pro", st.tShowPep2Pro, st.tShowPep2Pro == 1, "protein lists"},
                    {"show_sq_ex", st.tShowSQEX, st.tShowSQEX != 0, "flanking residues"}};
    for (const auto &c : aColumns) {
        if (!c.bOn)
            continue;
        if (check.Given(c.szKey))
            throw CQueryError(std::string(c.szKey) + " = " + std::to_string(c.tFlag) + " in " + strPQueryName +
                              ": " + st.strMetaName + " is a peptide-only index (IndexBuild --peptide-only), without " +
                              c.szLacks + "; set " + c.szKey + " = 0, or query an index built without --peptide-only");
        std::cout << st.strMetaName << " is a peptide-only index: no " << c.szLacks << " to show." << std::endl;
        // Keeps the header and the lines in step, and keeps _WritePeptide from asking for a
        // protein list through fields a plain record does not fill.
        c.tFlag = 0;
    }
}

void CQueryRun::_ReadPeptide(uint32_t tID)
{
    if (m_bExtended) {
        m_pReader->GetByID(m_stPep, tID);
        return;
    }
    m_pReader->GetByID(m_stPlain, tID);
    m_stPep.dfMass = m_stPlain.dfMass;
    // Swapping avoids a copy and hands the old buffer back for the next read.
    m_stPep.strSQ.swap(m_stPlain.strSQ);
    m_stPep.cMiss = m_stPlain.cMiss;
}

std::string_view CQueryRun::_Peptide() const
{
    std::string_view str = m_stPep.strSQ;
    // "K.PEPTIDE.S" has 11 characters, so 7 are kept from position 2. The length test keeps size()
    // - 4 from wrapping.
    if (m_bSQEX && str.size() >= 4) // "K.PEPTIDE.S"
        str = str.substr(2, str.size() - 4);
    return str;
}

void CQueryRun::_RunModified(const CQueryMods &mods, CResultFile &result)
{
    const _PQUERY &st = m_query.m_pQueryPara;
    // The cast to a reference throws std::bad_cast if the factory's reader is not of this base.
    ModSearch::CModSearch search(dynamic_cast<PeptideIndex::CPeptideDatReaderBase &>(*m_pReader), nullptr,
                                 mods.Set());
    search.SetIsoformCap(mods.IsoformCap());
    std::cout << "\tModifications: " << mods.Set().Describe() << "." << std::endl;
    // A dalton at a time: a wide window never holds more than one slice's forms.
    ModSearch::CModAnswer ans;
    uint32_t tLastID = UINT32_MAX;
    size_t tWritten = 0;
    auto fnSlice = [&](const std::vector<ModSearch::CModForm> &vForms) {
        tLastID = UINT32_MAX; // the search read other peptides since: a list is asked for the one read last
        for (const ModSearch::CModForm &form : vForms) {
            if (!st.strSubString.empty() && form.strSQ.find(st.strSubString) == std::string::npos)
                continue;
            // Consecutive forms of one peptide share a single read of its record.
            if (form.tID != tLastID) {
                _ReadPeptide(form.tID);
                tLastID = form.tID;
            }
            // Set for each form, even when the record was not read again, because forms of one
            // peptide can differ in mass.
            m_stPep.dfMass = static_cast<double>(form.tMass) / proteomics_sdk::MASS_MULTIPLIER;
            const std::string strModSQ = ModSearch::CProForma::Format(form, mods.Set(), search.Mono());
            _WritePeptide(result.Get(), _Peptide(), &strModSQ);
            ++tWritten;
        }
    };
    // The bounds are widened to 64 bits before scaling, as the product of a large mass may not fit
    // in 32.
    search.FindBySlices(uint64_t(st.tMinMass) * proteomics_sdk::MASS_MULTIPLIER,
                        uint64_t(st.tMaxMass) * proteomics_sdk::MASS_MULTIPLIER, proteomics_sdk::MASS_MULTIPLIER,
                        fnSlice, ans);
    std::cout << "\tModified forms: " << tWritten << "." << std::endl;
    if (!ans.CutLine(search.IsoformCap()).empty())
        std::cout << "\t" << ans.CutLine(search.IsoformCap()) << "." << std::endl;
    if (!ans.Covered())
        std::cout << "\t" << ans.UncoveredLine() << "." << std::endl;
}

void CQueryRun::_WriteHeader(std::FILE *fp, bool bMods) const
{
    // The columns must keep the order and the conditions of _WritePeptide. With every column off
    // the header is a bare newline.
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
    if (bMods)
        std::fputs("ModSQ\t\t", fp);
    std::fputc('\n', fp);
}

void CQueryRun::_WritePeptide(std::FILE *fp, std::string_view strPep, const std::string *pModSQ)
{
    // The line is formatted by hand and written at once: a printf call per
    // column would cost more than reading the peptide.
    const _PQUERY &st = m_query.m_pQueryPara;
    std::string &strLine = m_strLine;
    // clear() empties the line but in practice keeps its buffer, so later lines rarely allocate.
    strLine.clear();
    if (st.tShowMass == 1)
        _AppendMass(m_stPep.dfMass);
    // SQ shows the sequence as read, flanks included, while Len counts strPep without them:
    // "-.MK.W" has length 2.
    if (st.tShowSQ == 1)
        strLine.append(m_stPep.strSQ).append("\t\t");
    if (st.tShowLen == 1)
        _AppendNumber(static_cast<uint32_t>(strPep.size()));
    if (st.tShowMissCleaveSites == 1)
        _AppendNumber(m_stPep.cMiss);
    if (st.tShowPep2Pro == 1) {
        m_vtProID.clear(); // the reader appends
        m_pReader->GetProIDByPos(m_stPep.cDatNum, m_stPep.tInvertedFilesPos, m_vtProID);
        // The count goes before the identifiers: proteins 4, 9 and 17 are written as 3, 4, 9, 17.
        _AppendNumber(static_cast<uint32_t>(m_vtProID.size()));
        for (uint32_t tProID : m_vtProID)
            _AppendNumber(tProID);
    }
    if (pModSQ)
        strLine.append(*pModSQ).append("\t\t");
    strLine.push_back('\n');
    // A failed write is not noticed here; it sets the stream's error flag, which Commit tests.
    std::fwrite(strLine.data(), 1, strLine.size(), fp);
}

void CQueryRun::_AppendNumber(uint32_t t)
{
    char sz[16];
    // A 32-bit number has at most 10 digits, so 16 characters hold it. to_chars adds no
    // terminating zero, hence the append by pointer range.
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
        // With a total of 200 the step is 2, so percent k is printed at position 2k. Below 100 the
        // step is 0 and only position 0 matches before the last line. The caller starts tPercent
        // at 0 and passes positions in rising order without gaps.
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
