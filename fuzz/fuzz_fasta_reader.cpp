// The FASTA reader plug-in on a fuzzed file: the sequential walk, look-ups by
// position and by accession, and the count, which must all agree.
#include <peptideindex/plugins/SeqLoader/FastaReader.h>
#include "FuzzSupport.h"
#include <peptideindex/plugins/common/PluginException.h>

#include <vector>

using proteomics_sdk::CFastaReader;
using proteomics_sdk::CProtein;

namespace {

bool Same(const CProtein &a, const CProtein &b)
{
    return a.m_strAC == b.m_strAC && a.m_strDE == b.m_strDE && a.m_strSQ == b.m_strSQ;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    const std::string strPath = fuzz::CScratch::Dir() + "db.fasta";
    fuzz::WriteFile(strPath, pData, tSize);
    CFastaReader reader;
    if (!reader.Open(strPath))
        fuzz::WrongAnswer("a written file did not open");
    std::vector<CProtein> vPro;
    try {
        // Every call consumes at least one line, so more calls than bytes is a reader that stopped moving.
        while (!reader.IsEnd()) {
            if (vPro.size() > tSize + 1)
                fuzz::WrongAnswer("ReadNextProtein makes no progress");
            vPro.push_back(reader.ReadNextProtein());
            reader.massCalculate(vPro.back().m_strSQ, 1);
        }
    } catch (const proteomics_sdk::CPluginException &) {
        return 0; // the plug-ins' failure convention
    }
    try {
        const size_t tCount = reader.TotalProNumInFile();
        // With a header first, the k-th header starts the k-th record of the walk.
        if (!fuzz::CheckAnswers() || tSize == 0 || pData[0] != '>')
            return 0;
        if (tCount > vPro.size())
            fuzz::WrongAnswer("more headers counted than records read");
        for (size_t k = 0; k < tCount && k < 8; ++k) {
            if (!Same(reader.ReadProteinByID(k), vPro[k]))
                fuzz::WrongAnswer("ReadProteinByID(" + std::to_string(k) + ") differs from the walk");
            if (vPro[k].m_strAC.empty())
                continue; // an empty accession is documented to fail
            size_t tFirst = 0;
            while (vPro[tFirst].m_strAC != vPro[k].m_strAC)
                ++tFirst;
            if (!Same(reader.ReadProteinByProAC(vPro[k].m_strAC), vPro[tFirst]))
                fuzz::WrongAnswer("ReadProteinByProAC differs from the first record with that accession");
        }
    } catch (const proteomics_sdk::CPluginException &) {
    }
    return 0;
}
