// The INI option reader on a fuzzed file: whole sections, key look-ups and
// the buffer-filling form with buffers of every small size.
#include "FuzzSupport.h"
#include <peptideindex/common/OptionTool.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using proteomics_sdk::COptionTool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    const std::string strPath = fuzz::CScratch::Dir() + "options.ini";
    fuzz::WriteFile(strPath, pData, tSize);
    try {
        COptionTool tool(strPath.c_str(), "aa");
        for (const char *szApp : {"aa", "query", ""}) {
            const COptionTool::CSection section = tool.ReadSection(szApp);
            std::string strValue;
            for (const char *szKey : {"total", "name1", "A", "", "a=b", "="})
                section.Find(szKey, strValue);
            // Keys the file itself names, found through both look-up forms.
            for (size_t i = 0; i < section.vLines.size() && i < 2; ++i) {
                const std::string &strLine = section.vLines[i];
                const std::string strKey = strLine.substr(0, strLine.find('='));
                if (fuzz::CheckAnswers() && strLine.find('=') != std::string::npos &&
                    !section.Find(strKey, strValue))
                    fuzz::WrongAnswer("a key of the section is not found");
                // Heap buffers of exactly nSize bytes, so any overrun is caught.
                for (int nSize : {0, 1, 2, 5}) {
                    std::vector<char> vcBuf(nSize);
                    tool._GetPrivateProfileString(szApp, strKey.c_str(), "dflt", vcBuf.data(), nSize, strPath);
                    if (fuzz::CheckAnswers() && nSize > 0 && std::memchr(vcBuf.data(), '\0', nSize) == nullptr)
                        fuzz::WrongAnswer("a value is not terminated inside its buffer");
                }
            }
        }
    } catch (const std::runtime_error &) {
    }
    return 0;
}
