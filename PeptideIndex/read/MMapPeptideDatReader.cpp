#include "MMapPeptideDatReader.h"

#include <cstring>
#include <iostream>
#include <stdexcept>

#include <ace/Mem_Map.h>
#include <ace/OS_NS_fcntl.h>
#include <ace/OS_NS_unistd.h>

#include "ErrInfo.h"

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;

namespace {

const char *const CLASS_NAME = "CMMapPeptideDatReader";
const char *const UNKNOWN = "Caught an unkown exception!";

// Maps the whole file at strPath read-only and shared; null when it cannot be
// opened or mapped (bHandleValid tells which). Nothing stays open on failure.
ACE_Mem_Map *MapFile(const std::string &strPath, bool &bHandleValid)
{
    ACE_HANDLE h = ACE_OS::open(strPath.c_str(), O_RDONLY, ACE_DEFAULT_OPEN_PERMS);
    bHandleValid = h != ACE_INVALID_HANDLE;
    if (!bHandleValid)
        return nullptr;
    ACE_Mem_Map *pMap = new ACE_Mem_Map();
    // Pages are faulted in at mapping time: one sequential read instead of a
    // fault on the first random touch of each page.
    int nShare = ACE_MAP_SHARED;
#ifdef MAP_POPULATE
    nShare |= MAP_POPULATE;
#endif
    if (pMap->map(h, static_cast<size_t>(-1), PROT_READ, nShare) == -1) {
        delete pMap;
        ACE_OS::close(h);
        return nullptr;
    }
    return pMap;
}

} // namespace

CMMapPeptideDatReader::CMMapPeptideDatReader() : CPeptideDatReaderBase(CLASS_NAME, true) {}

CMMapPeptideDatReader::~CMMapPeptideDatReader() { _CloseFiles(); }

void CMMapPeptideDatReader::_Release(ACE_Mem_Map *&pMap)
{
    if (!pMap)
        return;
    // A mapping made over a handle unmaps but leaves the handle to its maker.
    const ACE_HANDLE h = pMap->handle();
    pMap->close();
    if (h != ACE_INVALID_HANDLE)
        ACE_OS::close(h);
    delete pMap;
    pMap = nullptr;
}

void CMMapPeptideDatReader::_OpenFiles()
{
    m_vpPep2ProMaps.assign(m_metaReader.GetMetaHead().tIdxNum, nullptr);
}

void CMMapPeptideDatReader::_CloseFiles()
{
    _Release(m_pCurDatMap);
    m_tCurDatNum = NO_DAT;
    for (ACE_Mem_Map *&pMap : m_vpPep2ProMaps)
        _Release(pMap);
    m_vpPep2ProMaps.clear();
    m_pCurPep2ProMap = nullptr;
}

void CMMapPeptideDatReader::Close()
{
    GuardErr(CLASS_NAME, "Close", "", UNKNOWN, [&] { CPeptideDatReaderBase::Close(); });
}

void CMMapPeptideDatReader::MapDatFile(uint32_t tDatNum)
{
    if (tDatNum == m_tCurDatNum)
        return;
    _Release(m_pCurDatMap);
    m_tCurDatNum = NO_DAT;
    const std::string strPath = _DatPath(tDatNum);
    bool bHandleValid = false;
    m_pCurDatMap = MapFile(strPath, bHandleValid);
    if (!bHandleValid)
        std::cout << "handle invalid" << std::endl;
    if (!m_pCurDatMap)
        throw std::runtime_error("CMMapPeptideDatReader::Open\n\t\t  strFileName = " + strPath + "\n");
    ++m_tDatMapCount;
}

bool CMMapPeptideDatReader::_CopyOut(const ACE_Mem_Map *pMap, uint64_t tOffset, unsigned char *p, size_t tSize)
{
    if (!pMap || tOffset > pMap->size() || tSize > pMap->size() - tOffset)
        return false;
    std::memcpy(p, static_cast<const unsigned char *>(pMap->addr()) + tOffset, tSize);
    return true;
}

bool CMMapPeptideDatReader::_ReadDat(uint32_t tDatNum, uint64_t tOffset, unsigned char *p, size_t tSize)
{
    MapDatFile(tDatNum);
    m_tCurDatNum = tDatNum;
    return _CopyOut(m_pCurDatMap, tOffset, p, tSize);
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
    const std::string strPath = _Pep2ProPath(tDatNum);
    auto fnContext = [&](CErrInfo &err) {
        err.Append("strFileName = " + strPath);
        err.Append(ErrNum("tDatNum = ", tDatNum));
    };
    GuardErr(CLASS_NAME, "OpenPep2Pro", "", UNKNOWN, fnContext, [&] {
        if (tDatNum >= m_vpPep2ProMaps.size())
            throw std::runtime_error("cDatNum out of range!\n");
        if (!m_vpPep2ProMaps[tDatNum]) {
            bool bHandleValid = false;
            m_vpPep2ProMaps[tDatNum] = MapFile(strPath, bHandleValid);
            if (!m_vpPep2ProMaps[tDatNum])
                throw std::runtime_error(bHandleValid ? "Cannot map file!\n" : "Cannot open file!\n");
        }
        m_pCurPep2ProMap = m_vpPep2ProMaps[tDatNum];
    });
}

bool CMMapPeptideDatReader::_ReadPep2Pro(uint64_t tOffset, unsigned char *p, size_t tSize)
{
    return _CopyOut(m_pCurPep2ProMap, tOffset, p, tSize);
}

} // namespace PeptideIndex
