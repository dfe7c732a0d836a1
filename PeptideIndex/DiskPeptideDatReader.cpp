/*
 * Serves the raw byte reads of an index from stdio streams. The meta head must be loaded before
 * _OpenFiles runs, because the number of files comes from it. Peptide reads pick their stream by
 * file number on each call, whereas protein-list reads use the stream OpenPep2Pro selected last.
 * Two parallel vectors own the streams; the current-file pointers only borrow from them.
 */
#include "DiskpeptideDatReader.h"

#include "ErrInfo.h"

namespace PeptideIndex {

using proteomics_sdk::ErrNum;

CDiskPeptideDatReader::CDiskPeptideDatReader() : CPeptideDatReaderBase("CDiskPeptideDatReader", false) {}

// The base destructor can no longer reach this class's override, so the streams have to be closed
// here.
CDiskPeptideDatReader::~CDiskPeptideDatReader() { _CloseFiles(); }

void CDiskPeptideDatReader::_OpenFiles()
{
    const uint32_t tIdxNum = m_metaReader.GetMetaHead().tIdxNum;
    for (uint32_t n = 0; n < tIdxNum; ++n) {
        const std::string strPath = _DatPath(n);
        FILE *fp = std::fopen(strPath.c_str(), "rb");
        if (!fp) {
            // If file 2 cannot be opened, files 0 and 1 are released before the failure is
            // reported.
            _CloseFiles();
            _Fail("Open", "Cannot open file!", {"strFileName = " + strPath});
        }
        m_vpDatFiles.push_back(fp);
        // The null slot keeps both vectors the same length and marks a protein-list file not
        // opened yet.
        m_vpPep2ProFiles.push_back(nullptr);
    }
    m_tCurDatNum = 0;
    m_pCurDatFile = m_vpDatFiles.empty() ? nullptr : m_vpDatFiles[0];
}

void CDiskPeptideDatReader::_CloseFiles()
{
    for (FILE *fp : m_vpDatFiles)
        std::fclose(fp);
    for (FILE *fp : m_vpPep2ProFiles)
        if (fp)
            std::fclose(fp);
    m_vpDatFiles.clear();
    m_vpPep2ProFiles.clear();
    // Nulling the borrowed pointers makes _ReadAt return false instead of using a closed stream.
    m_pCurDatFile = nullptr;
    m_pCurPep2ProFile = nullptr;
}

bool CDiskPeptideDatReader::_ReadAt(FILE *fp, uint64_t tOffset, unsigned char *p, size_t tSize)
{
    return fp && std::fseek(fp, static_cast<long>(tOffset), SEEK_SET) == 0 && std::fread(p, 1, tSize, fp) == tSize;
}

bool CDiskPeptideDatReader::_ReadDat(uint32_t tDatNum, uint64_t tOffset, unsigned char *p, size_t tSize)
{
    m_tCurDatNum = tDatNum;
    m_pCurDatFile = m_vpDatFiles[tDatNum];
    return _ReadAt(m_pCurDatFile, tOffset, p, tSize);
}

void CDiskPeptideDatReader::OpenPep2Pro(uint32_t tDatNum)
{
    if (tDatNum >= m_vpPep2ProFiles.size())
        _Fail("OpenPep2Pro", "cDatNum out of range!", {ErrNum("tDatNum = ", tDatNum)});
    if (!m_vpPep2ProFiles[tDatNum]) {
        const std::string strPath = _Pep2ProPath(tDatNum);
        FILE *fp = std::fopen(strPath.c_str(), "rb");
        if (!fp)
            _Fail("OpenPep2Pro", "Cannot open file!", {"strFileName = " + strPath, ErrNum("tDatNum = ", tDatNum)});
        m_vpPep2ProFiles[tDatNum] = fp;
    }
    m_pCurPep2ProFile = m_vpPep2ProFiles[tDatNum];
}

bool CDiskPeptideDatReader::_ReadPep2Pro(uint64_t tOffset, unsigned char *p, size_t tSize)
{
    // Returns false until OpenPep2Pro has selected a stream, and also when fewer than tSize bytes
    // can be read.
    return _ReadAt(m_pCurPep2ProFile, tOffset, p, tSize);
}

} // namespace PeptideIndex
