/*
 * Writes protein records as FASTA text through one output stream, with each operation run inside
 * GuardPlugin so that an exception leaves as a CPluginException. Open has to succeed before a
 * record can be written, and each line is flushed as it is written.
 */
#include <peptideindex/plugins/SeqSaver/FastaWriter.h>

#include <peptideindex/plugins/common/PluginException.h>

namespace proteomics_sdk {

namespace {
constexpr std::size_t tLineWidth = 60;
}

bool CFastaWriter::Open(const std::string &strFileName)
{
    return GuardPlugin("CFastaWriter", "Open", [&] {
        // A stream that is still open would refuse a second open.
        Close();
        m_ofFile.open(strFileName, std::ios::out | std::ios::trunc);
        if (!m_ofFile.is_open())
            return false;
        m_strFileName = strFileName;
        return true;
    });
}

void CFastaWriter::Close()
{
    GuardPlugin("CFastaWriter", "Close", [&] {
        if (m_ofFile.is_open()) {
            // Closing does not reset error bits, so those of a failed write would outlast it.
            m_ofFile.clear();
            m_ofFile.close();
        }
        m_strFileName.clear();
    });
}

bool CFastaWriter::WriteProteinToTargetFile(CProtein pro)
{
    return GuardPlugin("CFastaWriter", "WriteProteinToTargetFile", [&] {
        if (!m_ofFile.is_open())
            return false;
        m_ofFile << '>' << pro.m_strAC << ' ' << pro.m_strDE << std::endl;
        const std::size_t tFull = pro.m_strSQ.size() / tLineWidth;
        for (std::size_t i = 0; i < tFull; ++i)
            m_ofFile.write(pro.m_strSQ.data() + i * tLineWidth, tLineWidth) << std::endl;
        // For 130 residues tFull is 2, so this writes the last 10 from offset 120.
        m_ofFile.write(pro.m_strSQ.data() + tFull * tLineWidth, pro.m_strSQ.size() - tFull * tLineWidth)
            << std::endl;
        return m_ofFile.good();
    });
}

} // namespace proteomics_sdk
