#include <peptideindex/read/DiskpeptideDatReader.h>

#include <sys/stat.h>
#include <unistd.h>

#include <peptideindex/common/ErrInfo.h>

namespace PeptideIndex {

using proteomics_sdk::ErrNum;

CDiskPeptideDatReader::CDiskPeptideDatReader() : CPeptideDatReaderBase("CDiskPeptideDatReader", false)
{
    m_bKeepBuckets = true;
}

CDiskPeptideDatReader::~CDiskPeptideDatReader() = default;

void CDiskPeptideDatReader::_OpenFiles()
{
    // Opened aside: a failure leaves nothing open.
    std::vector<CFilePtr> vpDat;
    for (uint32_t n = 0; n < m_metaReader.GetMetaHead().tIdxNum; ++n)
        vpDat.push_back(_OpenDat(n));
    const size_t tNum = vpDat.size();
    m_vpDatFiles = std::move(vpDat);
    m_vpPep2ProFiles.clear();
    m_vpPep2ProFiles.resize(tNum);
    m_vtDatPos.assign(tNum, CStreamPos());
    m_vtPep2ProPos.assign(tNum, CStreamPos());
    m_vtPep2ProSize.assign(tNum, 0);
    m_tCurDatNum = 0;
    m_pCurDatFile = m_vpDatFiles.empty() ? nullptr : m_vpDatFiles[0].get();
}

void CDiskPeptideDatReader::_CloseFiles()
{
    m_vpDatFiles.clear();
    m_vpPep2ProFiles.clear();
    m_vtDatPos.clear();
    m_vtPep2ProPos.clear();
    m_vtPep2ProSize.clear();
    m_pCurDatFile = nullptr;
    m_pCurPep2ProFile = nullptr;
}

bool CDiskPeptideDatReader::_ReadAt(FILE *fp, CStreamPos &stPos, uint64_t tOffset, unsigned char *p, size_t tSize)
{
    if (!fp)
        return false;
    if (tOffset != stPos.tPos && tOffset == stPos.tReadEnd && fseeko(fp, static_cast<off_t>(tOffset), SEEK_SET) == 0)
        stPos.tPos = tOffset;
    if (tOffset == stPos.tPos) { // sequential: served from the stream's buffer
        const size_t tRead = std::fread(p, 1, tSize, fp);
        stPos.tPos += tRead;
        return tRead == tSize;
    }
    // Random: a seek would drop the buffer and refill a whole block; one pread
    // of the record costs a single call and does not move the stream.
    size_t tDone = 0;
    while (tDone < tSize) {
        const ssize_t n = ::pread(fileno(fp), p + tDone, tSize - tDone, static_cast<off_t>(tOffset + tDone));
        if (n <= 0)
            return false;
        tDone += static_cast<size_t>(n);
    }
    stPos.tReadEnd = tOffset + tSize;
    return true;
}

bool CDiskPeptideDatReader::_ReadDat(uint32_t tDatNum, uint64_t tOffset, unsigned char *p, size_t tSize)
{
    m_tCurDatNum = tDatNum;
    m_pCurDatFile = m_vpDatFiles[tDatNum].get();
    return _ReadAt(m_pCurDatFile, m_vtDatPos[tDatNum], tOffset, p, tSize);
}

void CDiskPeptideDatReader::OpenPep2Pro(uint32_t tDatNum)
{
    if (tDatNum >= m_vpPep2ProFiles.size())
        _Fail("OpenPep2Pro", "cDatNum out of range!", {ErrNum("tDatNum = ", tDatNum)});
    if (!m_vpPep2ProFiles[tDatNum]) {
        const std::string strPath = _Pep2ProPath(tDatNum);
        CFilePtr fp = OpenFilePtr(strPath, "rb");
        struct stat st;
        if (!fp || fstat(fileno(fp.get()), &st) != 0)
            _Fail("OpenPep2Pro", "Cannot open file!", {"strFileName = " + strPath, ErrNum("tDatNum = ", tDatNum)});
        m_vtPep2ProSize[tDatNum] = static_cast<uint64_t>(st.st_size);
        m_vpPep2ProFiles[tDatNum] = std::move(fp);
    }
    m_pCurPep2ProFile = m_vpPep2ProFiles[tDatNum].get();
    m_tCurPep2ProNum = tDatNum;
}

bool CDiskPeptideDatReader::_ReadPep2Pro(uint64_t tOffset, unsigned char *p, size_t tSize)
{
    return _ReadAt(m_pCurPep2ProFile, m_vtPep2ProPos[m_tCurPep2ProNum], tOffset, p, tSize);
}

} // namespace PeptideIndex
