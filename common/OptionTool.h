#ifndef PROTEOMICS_SDK_OPTIONTOOL_H
#define PROTEOMICS_SDK_OPTIONTOOL_H

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/common/FilePtr.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace proteomics_sdk {

// Minimal INI reader. Lines are read as a C stream reads them with an
// 81920-byte buffer: a longer line is taken as several lines of at most 81919
// characters, and each piece is matched on its own.
//
// Values longer than the caller's buffer are truncated to size - 1 characters
// (always zero-terminated); the caller's buffer is never overrun.
class COptionTool {
public:
    static const size_t LINE_MAX_CHARS = 81919;

    COptionTool(const char *szFile, const char *szApp) : m_strFile(szFile ? szFile : ""), m_strApp(szApp ? szApp : "") {}

    // Lines of the file after the first header line of the section, with a
    // lookup from "key" (text before a line's first "=") to its first line.
    // Line numbers (from 1) let a reader tell a person which line it means;
    // the pieces of an overlong line share its number.
    struct CSection {
        bool bFound = false;
        std::vector<std::string> vLines;
        std::vector<size_t> vtLineNo; // of each of vLines
        std::unordered_map<std::string, size_t> mapFirstLine;
        std::vector<std::pair<size_t, std::string>> vBefore; // lines before the header, with their numbers

        // The value of the first line that matches the key, line ends stripped.
        bool Find(const std::string &strKey, std::string &strValue) const
        {
            const size_t tLine = FindLine(strKey);
            if (tLine == vLines.size())
                return false;
            const std::string &strLine = vLines[tLine];
            size_t tEnd = strLine.size();
            while (tEnd > 0 && (strLine[tEnd - 1] == '\n' || strLine[tEnd - 1] == '\r'))
                --tEnd;
            size_t tStart = strKey.size() + 1;
            strValue = tStart < tEnd ? strLine.substr(tStart, tEnd - tStart) : std::string();
            return true;
        }

        // Index in vLines of the first line that matches the key, or vLines.size().
        size_t FindLine(const std::string &strKey) const
        {
            size_t tLine = vLines.size();
            if (strKey.find('=') == std::string::npos) {
                auto it = mapFirstLine.find(strKey);
                if (it != mapFirstLine.end())
                    tLine = it->second;
            } else {
                // A key holding "=" can match a line whose own first "=" comes earlier.
                for (size_t i = 0; i < vLines.size(); ++i)
                    if (vLines[i].size() > strKey.size() && vLines[i][strKey.size()] == '=' &&
                        vLines[i].compare(0, strKey.size(), strKey) == 0) {
                        tLine = i;
                        break;
                    }
            }
            return tLine;
        }
    };

    // Reads the whole file once. Fails like _GetPrivateProfileString when the
    // file cannot be opened.
    CSection ReadSection(const std::string &strApp) const
    {
        CSection section;
        std::string strText;
        if (!_ReadFile(m_strFile, strText))
            _ThrowNoFile();
        const std::string strHeader = "[" + strApp + "]";
        size_t tPos = 0, tLineNo = 1;
        while (tPos < strText.size()) {
            size_t tLen = _NextLineLength(strText, tPos);
            if (!section.bFound) {
                if (tLen >= strHeader.size() && strText.compare(tPos, strHeader.size(), strHeader) == 0)
                    section.bFound = true;
                else
                    section.vBefore.emplace_back(tLineNo, std::string(strText, tPos, tLen));
            } else {
                section.vLines.emplace_back(strText, tPos, tLen);
                section.vtLineNo.push_back(tLineNo);
                const std::string &strLine = section.vLines.back();
                size_t tEq = strLine.find('=');
                if (tEq != std::string::npos)
                    section.mapFirstLine.emplace(strLine.substr(0, tEq), section.vLines.size() - 1);
            }
            tPos += tLen;
            tLineNo += strText[tPos - 1] == '\n';
        }
        return section;
    }

    void _GetPrivateProfileString(const std::string &strApp, const char *szKey, const char *szDefault, char *szResult,
                                  int nSize, const std::string &strFile) const
    {
        const char *szDef = szDefault ? szDefault : "";
        if (nSize > 0)
            szResult[0] = '\0';
        COptionTool tool(strFile.c_str(), strApp.c_str());
        std::string strValue;
        try {
            CSection section = tool.ReadSection(strApp);
            if (!section.bFound || !section.Find(szKey ? szKey : "", strValue))
                strValue = szDef;
        } catch (...) {
            CopyValue(szDef, szResult, nSize);
            throw;
        }
        CopyValue(strValue, szResult, nSize);
    }

    static void CopyValue(const std::string &strValue, char *szResult, int nSize)
    {
        if (nSize <= 0 || !szResult)
            return;
        size_t tCopy = strValue.size() < static_cast<size_t>(nSize) - 1 ? strValue.size() : static_cast<size_t>(nSize) - 1;
        std::memcpy(szResult, strValue.data(), tCopy);
        szResult[tCopy] = '\0';
    }

    std::string m_strFile;
    std::string m_strApp;

private:
    static size_t _NextLineLength(const std::string &strText, size_t tPos)
    {
        size_t tLimit = strText.size() - tPos < LINE_MAX_CHARS ? strText.size() - tPos : LINE_MAX_CHARS;
        const void *pNl = std::memchr(strText.data() + tPos, '\n', tLimit);
        return pNl ? static_cast<const char *>(pNl) - (strText.data() + tPos) + 1 : tLimit;
    }

    static bool _ReadFile(const std::string &strFile, std::string &strText)
    {
        CFilePtr fp = OpenFilePtr(strFile, "r");
        if (!fp)
            return false;
        char buf[65536];
        size_t tRead;
        while ((tRead = std::fread(buf, 1, sizeof buf, fp.get())) > 0)
            strText.append(buf, tRead);
        return CloseFilePtr(fp);
    }

    [[noreturn]] static void _ThrowNoFile()
    {
        ThrowErrQuiet(CErrInfo("COptionTool", "_GetPrivateProfileString", "cannot find the file."));
    }
};

} // namespace proteomics_sdk

#endif
