#ifndef PEPTIDEINDEX_MASS2PEPOUTFILE_H
#define PEPTIDEINDEX_MASS2PEPOUTFILE_H

#include <cstdint>
#include <string>
#include <vector>

#include <peptideindex/mass_index/Mass2PepFiles.h>

namespace PeptideIndex {

// A file written sequentially through a buffer, under a temporary name that
// becomes the final name only when Commit has written and closed it whole.
// Until then the final name is untouched; an uncommitted file is removed.
// Failures (full disk included) throw, quietly, with the given class name.
class CMass2PepOutFile {
public:
    CMass2PepOutFile(const char *szClass, const std::string &strPath);
    CMass2PepOutFile(const CMass2PepOutFile &) = delete;
    CMass2PepOutFile &operator=(const CMass2PepOutFile &) = delete;
    ~CMass2PepOutFile();

    void PutU32(uint32_t t)
    {
        if (m_vcBuf.size() + 4 > BUFFER_SIZE)
            _Flush();
        const size_t n = m_vcBuf.size();
        m_vcBuf.resize(n + 4);
        unsigned char *p = m_vcBuf.data() + n;
        p[0] = static_cast<unsigned char>(t);
        p[1] = static_cast<unsigned char>(t >> 8);
        p[2] = static_cast<unsigned char>(t >> 16);
        p[3] = static_cast<unsigned char>(t >> 24);
    }
    void Commit();
    const std::string &GetPath() const { return m_strPath; }

private:
    static constexpr size_t BUFFER_SIZE = 1 << 20;
    void _Flush();
    [[noreturn]] void _Fail(const char *szDetail, int nErrno);

    const char *m_szClass;
    std::string m_strPath, m_strTmpPath;
    CMass2PepHandle m_handle;
    std::vector<unsigned char> m_vcBuf;
    bool m_bCommitted = false;
};

} // namespace PeptideIndex

#endif
