// The DAT reader plug-in on a fuzzed file: the sequential walk and look-ups by
// position.
#include <peptideindex/plugins/SeqLoader/DATReader.h>
#include "FuzzSupport.h"
#include <peptideindex/plugins/common/PluginException.h>

using proteomics_sdk::CDATReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    const std::string strPath = fuzz::CScratch::Dir() + "db.dat";
    fuzz::WriteFile(strPath, pData, tSize);
    CDATReader reader;
    if (!reader.Open(strPath))
        fuzz::WrongAnswer("a written file did not open");
    size_t tRead = 0;
    try {
        // Every call consumes at least one line, so more calls than bytes is a reader that stopped moving.
        while (!reader.IsEnd()) {
            if (++tRead > tSize + 2)
                fuzz::WrongAnswer("ReadNextProtein makes no progress");
            reader.massCalculate(reader.ReadNextProtein().m_strSQ, 2);
        }
        for (size_t k = 0; k < 3 && k < tRead; ++k)
            reader.ReadProteinByID(k);
    } catch (const proteomics_sdk::CPluginException &) {
        // the plug-ins' failure convention
    }
    return 0;
}
