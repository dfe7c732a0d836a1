#include <peptideindex/read/MMapPeptideDatReader.h>

#include <cstring>

#include <peptideindex/common/ErrInfo.h>

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;

namespace {

const char *const CLASS_NAME = "CMMapPeptideDatReader";
const char *const UNKNOWN = "Caught an unkown exception!";

} // namespace

CMMapPeptideDatReader::CMMapPeptideDatReader() : CPeptideDatReaderBase(CLASS_NAME, true) {}

CMMapPeptideDatReader::~CMMapPeptideDatReader() = default;

void CMMapPeptideDatReader::_OpenFiles()
{
    // Sizes are checked now, as the disk reader does; the files are mapped on first use.
    for (uint32_t n = 0; n < m_metaReader.GetMetaHead().tIdxNum; ++n)
        _OpenDat(n);
    m_vPep2ProMaps.clear();
    m_vPep2ProMaps.resize(m_metaReader.GetMetaHead().tIdxNum);
}

void CMMapPeptideDatReader::_CloseFiles()
{
    m_datMap.Release();
    m_tCurDatNum = NO_DAT;
    m_vPep2ProMaps.clear();
    m_pCurPep2ProMap = nullptr;
}

void CMMapPeptideDatReader::Close()
{
    GuardErr(CLASS_NAME, "Close", "", UNKNOWN, [&] { CPeptideDatReaderBase::Close(); });
}

void CMMapPeptideDatReader::MapDatFile(uint32_t tDatNum)
{
    if (tDatNum != m_tCurDatNum)
        _MapDatFile(tDatNum);
}

void CMMapPeptideDatReader::_MapDatFile(uint32_t tDatNum)
{
    m_datMap.Release();
    m_tCurDatNum = NO_DAT;
    const std::string strPath = _DatPath(tDatNum);
    const CMappedFile::MapResult eResult = m_datMap.Map(strPath);
    if (eResult != CMappedFile::MapResult::Mapped)
        _Fail("MapDatFile", eResult == CMappedFile::MapResult::CannotOpen ? "Cannot open file!" : "Cannot map file!",
              {"strFileName = " + strPath, ErrNum("tDatNum = ", tDatNum)});
    ++m_tDatMapCount;
}

const CMappedFile &CMMapPeptideDatReader::_CurrentDat(uint32_t tDatNum)
{
    MapDatFile(tDatNum);
    m_tCurDatNum = tDatNum;
    return m_datMap;
}

bool CMMapPeptideDatReader::_ReadDat(uint32_t tDatNum, uint64_t tOffset, unsigned char *p, size_t tSize)
{
    return _CurrentDat(tDatNum).CopyOut(tOffset, p, tSize);
}

const unsigned char *CMMapPeptideDatReader::_PeekDat(uint32_t tDatNum, uint64_t tOffset, size_t tSize)
{
    return _CurrentDat(tDatNum).Peek(tOffset, tSize);
}

bool CMMapPeptideDatReader::GetByID(_PEP_INFO &stPep, uint32_t tSQID)
{
    auto fnContext = [&](CErrInfo &err) { err.Append(ErrNum("tSQID = ", tSQID)); };
    return GuardErr(CLASS_NAME, "GetByID", "PEP_INFO", "Caught an unkown exception(PEP_INFO)!", fnContext,
                    [&] { return CPeptideDatReaderBase::GetByID(stPep, tSQID); });
}

bool CMMapPeptideDatReader::GetByID(_PEP_INFO_EX &stPep, uint32_t tSQID)
{
    auto fnContext = [&](CErrInfo &err) { err.Append(ErrNum("tSQID = ", tSQID)); };
    return GuardErr(CLASS_NAME, "GetByID", "PEP_INFO_EX", "Caught an unkown exception(PEP_INFO_EX)!", fnContext,
                    [&] { return CPeptideDatReaderBase::GetByID(stPep, tSQID); });
}

void CMMapPeptideDatReader::OpenPep2Pro(uint32_t tDatNum)
{
    if (tDatNum < m_vPep2ProMaps.size() && m_vPep2ProMaps[tDatNum].IsMapped()) { // every list read but the first
        m_pCurPep2ProMap = &m_vPep2ProMaps[tDatNum];
        return;
    }
    const std::string strPath = _Pep2ProPath(tDatNum);
    auto fnContext = [&](CErrInfo &err) {
        err.Append("strFileName = " + strPath);
        err.Append(ErrNum("tDatNum = ", tDatNum));
    };
    GuardErr(CLASS_NAME, "OpenPep2Pro", "", UNKNOWN, fnContext, [&] {
        if (tDatNum >= m_vPep2ProMaps.size())
            _Fail("OpenPep2Pro", "cDatNum out of range!", {ErrNum("tDatNum = ", tDatNum)});
        CMappedFile &map = m_vPep2ProMaps[tDatNum];
        const CMappedFile::MapResult eResult = map.Map(strPath);
        if (eResult != CMappedFile::MapResult::Mapped)
            _Fail("OpenPep2Pro", eResult == CMappedFile::MapResult::CannotMap ? "Cannot map file!" : "Cannot open file!",
                  {"strFileName = " + strPath, ErrNum("tDatNum = ", tDatNum)});
        m_pCurPep2ProMap = &map;
    });
}

bool CMMapPeptideDatReader::_ReadPep2Pro(uint64_t tOffset, unsigned char *p, size_t tSize)
{
    return m_pCurPep2ProMap && m_pCurPep2ProMap->CopyOut(tOffset, p, tSize);
}

} // namespace PeptideIndex
