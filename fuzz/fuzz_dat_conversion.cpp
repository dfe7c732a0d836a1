// IndexBuild's conversion of a fuzzed DAT file to the FASTA file an index
// refers to. What it accepts must read back, through the protein store the
// builders use and through the FASTA reader plug-in, as exactly the proteins
// the DAT reader gives; what it refuses it refuses with one line for a person.
// The same file gzip-compressed must be answered alike, and cut short, refused.
#include <peptideindex/plugins/SeqLoader/DATReader.h>
#include <peptideindex/tools/IndexBuild/DatabaseInput.h>
#include <peptideindex/plugins/SeqLoader/FastaReader.h>
#include "FuzzSupport.h"
#include <peptideindex/SeqStore/MemoryRandomReader.h>
#include <peptideindex/plugins/common/PluginException.h>

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using proteomics_sdk::CProtein;

namespace {

struct CConversion {
    bool bOK = false;
    std::string strText; // the FASTA written, or the message
    size_t tProteins = 0;
};

std::string ReadAll(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Converts the file db.dat of the scratch folder, as IndexBuild does.
CConversion Convert(const std::string &strData)
{
    const std::string strDat = fuzz::CScratch::Dir() + "db.dat", strFasta = fuzz::CScratch::Dir() + "db.fasta";
    fuzz::WriteFile(strDat, reinterpret_cast<const uint8_t *>(strData.data()), strData.size());
    std::remove(strFasta.c_str());
    CConversion conv;
    try {
        conv.tProteins = WriteFastaFrom(strDat, strFasta);
        conv.bOK = true;
        conv.strText = ReadAll(strFasta);
    } catch (const std::runtime_error &e) {
        conv.strText = e.what();
    }
    return conv;
}

std::string Gzip(const std::string &strData)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fuzz::HarnessFailure("deflateInit2");
    std::string strOut(deflateBound(&zs, strData.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(strData.data()));
    zs.avail_in = static_cast<uInt>(strData.size());
    zs.next_out = reinterpret_cast<Bytef *>(&strOut[0]);
    zs.avail_out = static_cast<uInt>(strOut.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        fuzz::HarnessFailure("deflate");
    strOut.resize(zs.total_out);
    deflateEnd(&zs);
    return strOut;
}

void CheckMessage(const std::string &strMessage)
{
    std::string str = strMessage;
    if (!str.empty() && str.back() == '\n')
        str.pop_back();
    if (str.empty())
        fuzz::WrongAnswer("a refusal without a message");
    if (str.find("\t  at ") != std::string::npos)
        fuzz::WrongAnswer("a refusal with a raw trace: " + str);
    for (const char c : str)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            fuzz::WrongAnswer("a refusal of more than one line, or with raw bytes: " + str);
}

// The proteins of the DAT file as the conversion takes them from the reader.
std::vector<CProtein> DatProteins()
{
    proteomics_sdk::CDATReader reader;
    if (!reader.Open(fuzz::CScratch::Dir() + "db.dat"))
        fuzz::WrongAnswer("a written file did not open");
    std::vector<CProtein> vPro;
    try {
        while (!reader.IsEnd()) {
            CProtein pro = reader.ReadNextProtein();
            if (!pro.m_strAC.empty())
                vPro.push_back(pro);
        }
    } catch (const proteomics_sdk::CPluginException &e) {
        fuzz::WrongAnswer(std::string("the conversion accepted a file the DAT reader refuses: ") + e.what());
    }
    return vPro;
}

// The residues the protein store keeps: letters in upper case, without a final stop mark.
std::string StoredResidues(std::string strSQ)
{
    if (!strSQ.empty() && strSQ.back() == '*')
        strSQ.pop_back();
    for (char &c : strSQ)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return strSQ;
}

void CheckStore(const std::vector<CProtein> &vPro)
{
    ProteinIndex::CMemoryRandomReader store;
    try {
        store.Open(fuzz::CScratch::Dir(), "db");
    } catch (const std::runtime_error &e) {
        fuzz::WrongAnswer(std::string("the protein store refuses the FASTA written: ") + e.what());
    }
    if (store.GetProteinNum() != vPro.size())
        fuzz::WrongAnswer("the protein store reads " + std::to_string(store.GetProteinNum()) +
                          " proteins, the DAT reader " + std::to_string(vPro.size()));
    std::string strSQ;
    for (size_t i = 0; i < vPro.size(); ++i) {
        store.ReadProteinSQ(strSQ, i);
        if (strSQ != StoredResidues(vPro[i].m_strSQ))
            fuzz::WrongAnswer("the protein store reads other residues for protein " + std::to_string(i));
        if (store.GetProteinAC(i) != vPro[i].m_strAC)
            fuzz::WrongAnswer("the index names protein " + std::to_string(i) + " \"" + store.GetProteinAC(i) +
                              "\", the DAT reader \"" + vPro[i].m_strAC + "\"");
    }
}

void CheckFastaReader(const std::vector<CProtein> &vPro)
{
    if (vPro.empty())
        return; // the FASTA reader cannot tell an empty file; the store has counted none
    proteomics_sdk::CFastaReader reader;
    if (!reader.Open(fuzz::CScratch::Dir() + "db.fasta"))
        fuzz::WrongAnswer("the FASTA written did not open");
    size_t i = 0;
    try {
        for (; !reader.IsEnd() && i <= vPro.size(); ++i) {
            const CProtein pro = reader.ReadNextProtein();
            if (i == vPro.size())
                break;
            const CProtein &dat = vPro[i];
            // The reader keeps 100 bytes of an accession and 40959 of a header line.
            const bool bWholeHeader = dat.m_strAC.size() + dat.m_strDE.size() + 2 < 40960;
            if (pro.m_strAC != dat.m_strAC.substr(0, 100) || pro.m_strSQ != dat.m_strSQ ||
                (bWholeHeader && pro.m_strDE != dat.m_strDE))
                fuzz::WrongAnswer("the FASTA reader reads protein " + std::to_string(i) + " otherwise");
        }
    } catch (const proteomics_sdk::CPluginException &e) {
        fuzz::WrongAnswer(std::string("the FASTA reader refuses the FASTA written: ") + e.what());
    }
    if (i != vPro.size())
        fuzz::WrongAnswer("the FASTA reader reads " + std::to_string(i) + " proteins, the DAT reader " +
                          std::to_string(vPro.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    const std::string strData(reinterpret_cast<const char *>(pData), tSize);
    // Other files are taken as FASTA as they are, not converted.
    if (strData.compare(0, 5, "ID   ") != 0)
        return 0;
    const CConversion plain = Convert(strData);
    if (!fuzz::CheckAnswers())
        return 0;
    if (!plain.bOK) {
        CheckMessage(plain.strText);
    } else {
        const std::vector<CProtein> vPro = DatProteins();
        if (plain.tProteins != vPro.size())
            fuzz::WrongAnswer("the conversion says " + std::to_string(plain.tProteins) + " proteins, the DAT reader reads " +
                              std::to_string(vPro.size()));
        CheckStore(vPro);
        CheckFastaReader(vPro);
    }
    const std::string strGz = Gzip(strData);
    const CConversion gz = Convert(strGz);
    if (gz.bOK != plain.bOK || gz.strText != plain.strText || gz.tProteins != plain.tProteins)
        fuzz::WrongAnswer("the gzip-compressed file converts otherwise: " + (gz.bOK ? std::string("accepted") : gz.strText));
    if (Convert(strGz.substr(0, strGz.size() - 1 - tSize % 8)).bOK)
        fuzz::WrongAnswer("a cut gzip file converts");
    return 0;
}
