#ifndef PEPTIDEINDEX_METAREADER_H
#define PEPTIDEINDEX_METAREADER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <peptideindex/format/FileHandle.h>
#include <peptideindex/format/MetaHead.h>

namespace PeptideIndex {

// Loads an index's meta file. A failed Load leaves head, items, names and the
// open file as they were. Copies share no file handle: a copy starts closed.
class CMetaReader {
public:
    CMetaReader() = default;
    CMetaReader(const CMetaReader &other);
    CMetaReader &operator=(const CMetaReader &other);
    virtual ~CMetaReader();

    // Opens work dir + strMetaName and reads head and items; the file stays
    // open until CloseFile. Loading again replaces head and items.
    void Load(std::string strWorkPath, std::string strMetaName);
    void OpenFile();
    void SetMetaHead();
    void SetMetaItems();
    uint32_t _GetMetaHeadSize();
    size_t _GetMetaItemSize() const { return sizeof(_META_ITEM); }
    void CloseFile();
    // Fails unless the loaded head and items agree: the head's three counts
    // equal the items' sums, item mass bounds ascend, and the database name
    // stays inside the work directory (no "/", "\\" or "..").
    void CheckConsistency() const;
    // What every reader checks of a loaded meta file before trusting it:
    // CheckConsistency, and the multiplier its lookups assume.
    void CheckForReading() const;

    void SetWorkDir(const char *szWorkDir);
    void SetMetaName(const std::string &strMetaName) { m_strMetaName = strMetaName; }
    const std::string &GetWorkDir() const { return m_strWorkDir; }
    const std::string &GetMetaName() const { return m_strMetaName; }
    const _META_HEAD &GetMetaHead() const { return m_stMetaHead; }
    const std::vector<_META_ITEM> &GetMetaItems() const { return m_vstMetaItem; }

private:
    CFilePtr _Open(const std::string &strPath) const;
    static void _ReadHead(FILE *fp, _META_HEAD &stHead);
    static void _ReadItems(FILE *fp, const _META_HEAD &stHead, std::vector<_META_ITEM> &vstItems);
    static long _FileSize(FILE *fp);
    void _RequireOpen(const char *szMethod) const;

    _META_HEAD m_stMetaHead;
    std::vector<_META_ITEM> m_vstMetaItem;
    std::string m_strWorkDir;
    std::string m_strMetaName;
    CFilePtr m_fpMeta;
};

} // namespace PeptideIndex

#endif
