#include "DatabaseInput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#include <zlib.h>

#include "SeqLoaderFactory.h"
#include "SeqSaverFactory.h"
#include "SequenceChecks.h"

namespace {

bool EndsWith(const std::string &str, const std::string &strEnd)
{
    return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

struct CGzCloser {
    void operator()(gzFile gz) const { gzclose(gz); }
};
using GzPtr = std::unique_ptr<std::remove_pointer_t<gzFile>, CGzCloser>;

// A file removed when it goes out of scope, unless kept.
class CTempFile {
public:
    explicit CTempFile(std::string strPath) : m_strPath(std::move(strPath)) {}
    ~CTempFile()
    {
        if (!m_bKept)
            std::remove(m_strPath.c_str());
    }
    const std::string &Path() const { return m_strPath; }
    void Keep() { m_bKept = true; }

private:
    std::string m_strPath;
    bool m_bKept = false;
};

std::string TempBeside(const std::string &strPath, const char *szTag)
{
    const size_t tSlash = strPath.find_last_of('/');
    const std::string strDir = tSlash == std::string::npos ? "" : strPath.substr(0, tSlash + 1);
    const std::string strName = tSlash == std::string::npos ? strPath : strPath.substr(tSlash + 1);
    return strDir + "." + strName + "." + szTag + "." + std::to_string(getpid());
}

// Decompresses strGz into strOut (checked to the last byte: a cut download fails).
void Gunzip(const std::string &strGz, const std::string &strOut)
{
    GzPtr gz(gzopen(strGz.c_str(), "rb"));
    if (!gz)
        throw std::runtime_error("cannot open " + strGz);
    gzbuffer(gz.get(), 1 << 17);
    std::unique_ptr<FILE, int (*)(FILE *)> fp(std::fopen(strOut.c_str(), "wb"), &std::fclose);
    if (!fp)
        throw std::runtime_error("cannot write " + strOut + ": " + std::strerror(errno));
    std::vector<char> vcBuf(1 << 20);
    for (;;) {
        const int n = gzread(gz.get(), vcBuf.data(), static_cast<unsigned>(vcBuf.size()));
        if (n < 0) {
            int nErr = 0;
            throw std::runtime_error(strGz + " is damaged or cut short: " + gzerror(gz.get(), &nErr));
        }
        if (n == 0)
            break;
        if (std::fwrite(vcBuf.data(), 1, size_t(n), fp.get()) != size_t(n))
            throw std::runtime_error("cannot write " + strOut + ": " + std::strerror(errno));
    }
    // gzread reports a truncated stream only through gzerror at its end.
    int nErr = Z_OK;
    gzerror(gz.get(), &nErr);
    if (nErr != Z_OK && nErr != Z_STREAM_END)
        throw std::runtime_error(strGz + " is damaged or cut short");
    if (std::fclose(fp.release()) != 0)
        throw std::runtime_error("cannot write " + strOut + ": " + std::strerror(errno));
}

// Converts the DAT file strDat into the FASTA file strOut.
size_t DatToFasta(const std::string &strDat, const std::string &strShownName, const std::string &strOut)
{
    std::unique_ptr<proteomics_sdk::CSeqLoader> pLoader(proteomics_sdk::CSeqLoaderFactory().GetSeqLoader(ProDB_Dat));
    std::unique_ptr<proteomics_sdk::CSeqSaver> pSaver(proteomics_sdk::CSeqSaverFactory().GetSeqSaver(ProDB_Fasta));
    if (!pLoader || !pLoader->Open(strDat))
        throw std::runtime_error("cannot open " + strShownName);
    if (!pSaver || !pSaver->Open(strOut))
        throw std::runtime_error("cannot write " + strOut);
    size_t tWritten = 0;
    try {
        while (!pLoader->IsEnd()) {
            proteomics_sdk::CProtein pro = pLoader->ReadNextProtein();
            if (pro.m_strAC.empty())
                continue; // end of the file, or a blank line between entries
            if (pro.m_strSQ.empty() && pLoader->IsEnd())
                throw std::runtime_error("the last entry of " + strShownName + " (" + pro.m_strAC +
                                         ") ends before its sequence");
            suitetools::CheckSequence(pro, true, strShownName);
            if (!pSaver->WriteProteinToTargetFile(pro))
                throw std::runtime_error("cannot write " + strOut);
            ++tWritten;
        }
    } catch (const std::runtime_error &) {
        throw;
    } catch (const std::exception &e) {
        throw std::runtime_error(strShownName + ": " + e.what());
    }
    pLoader->Close();
    pSaver->Close();
    return tWritten;
}

size_t CountFastaEntries(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::string strLine;
    size_t t = 0;
    while (std::getline(in, strLine))
        t += !strLine.empty() && strLine[0] == '>';
    return t;
}

bool SameContent(const std::string &strA, const std::string &strB)
{
    std::ifstream a(strA, std::ios::binary), b(strB, std::ios::binary);
    if (!a || !b)
        return false;
    std::vector<char> va(1 << 16), vb(1 << 16);
    for (;;) {
        a.read(va.data(), std::streamsize(va.size()));
        b.read(vb.data(), std::streamsize(vb.size()));
        if (a.gcount() != b.gcount() || std::memcmp(va.data(), vb.data(), size_t(a.gcount())) != 0)
            return false;
        if (!a || !b)
            return !a && !b;
    }
}

} // namespace

DatabaseKind DetectDatabaseKind(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    char ac[5] = {};
    in.read(ac, 5);
    if (in.gcount() >= 2 && static_cast<unsigned char>(ac[0]) == 0x1f && static_cast<unsigned char>(ac[1]) == 0x8b)
        return DatabaseKind::Gzip;
    if (in.gcount() == 5 && std::memcmp(ac, "ID   ", 5) == 0)
        return DatabaseKind::Dat;
    return DatabaseKind::Fasta;
}

std::string DatabaseStem(const std::string &strFile)
{
    std::string str = EndsWith(strFile, ".gz") ? strFile.substr(0, strFile.size() - 3) : strFile;
    for (const char *szExt : {".fasta", ".fa", ".dat"})
        if (EndsWith(str, szExt))
            return str.substr(0, str.size() - std::strlen(szExt));
    return str;
}

size_t WriteFastaFrom(const std::string &strInput, const std::string &strFasta)
{
    CTempFile plain(TempBeside(strFasta, "gunzip"));
    std::string strSource = strInput;
    if (DetectDatabaseKind(strInput) == DatabaseKind::Gzip) {
        Gunzip(strInput, plain.Path());
        strSource = plain.Path();
    }
    CTempFile fasta(TempBeside(strFasta, "part"));
    size_t tProteins = 0;
    if (DetectDatabaseKind(strSource) == DatabaseKind::Dat) {
        tProteins = DatToFasta(strSource, strInput, fasta.Path());
    } else {
        if (std::rename(strSource.c_str(), fasta.Path().c_str()) != 0)
            throw std::runtime_error("cannot write " + fasta.Path() + ": " + std::strerror(errno));
        tProteins = CountFastaEntries(fasta.Path());
    }
    if (access(strFasta.c_str(), F_OK) == 0) {
        if (SameContent(strFasta, fasta.Path()))
            return tProteins; // written by an earlier build from the same input
        throw std::runtime_error(strFasta + " exists and holds other proteins than " + strInput +
                                 "; remove it (it is written from " + strInput + ") or index it directly");
    }
    if (std::rename(fasta.Path().c_str(), strFasta.c_str()) != 0)
        throw std::runtime_error("cannot write " + strFasta + ": " + std::strerror(errno));
    fasta.Keep();
    return tProteins;
}
