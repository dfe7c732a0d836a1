#ifndef PEPTIDEINDEX_METACREATER_H
#define PEPTIDEINDEX_METACREATER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <peptideindex/format/FileHandle.h>
#include <peptideindex/format/MetaHead.h>

namespace PeptideIndex {

// Writes an index's meta file (and its text twin) and patches its mass counts.
// Every failure is a std::runtime_error whose text was also written to stderr.
class CMetaCreater {
public:
    CMetaCreater() = default;
    // Copies share no file handle (they are only open inside WriteMeta).
    CMetaCreater(const CMetaCreater &other);
    CMetaCreater &operator=(const CMetaCreater &other);
    virtual ~CMetaCreater() = default;

    // Names must be non-empty and at most 258 characters; touches no file.
    void Load(std::string strWorkPath, std::string strDBName, std::string strEnzymeName);
    void SetMetaHead(_META_HEAD stHead) { m_stMetaHead = stHead; }
    void SetMetaItems(std::vector<_META_ITEM> vstItems) { m_vstMetaItem = std::move(vstItems); }
    void AppendMetaItem(const _META_ITEM &stItem) { m_vstMetaItem.push_back(stItem); }
    const _META_HEAD &GetMetaHead() const { return m_stMetaHead; }
    const std::vector<_META_ITEM> &GetMetaItems() const { return m_vstMetaItem; }
    const std::string &GetWorkDir() const { return m_strWorkDir; }
    const std::string &GetMetaName() const { return m_strMetaName; }

    // Head setters.
    void SetMultiplier(uint32_t t) { m_stMetaHead.tMultiplier = t; }
    void SetRPepSQNum(uint32_t t) { m_stMetaHead.tPepSQNum = t; }
    void SetPepSQNum(uint32_t t) { m_stMetaHead.tUniquePepSQNum = t; }
    void SetPepMassNum(uint32_t t) { m_stMetaHead.tUniqueMassNum = t; }
    void SetMinPepMass(uint32_t t) { m_stMetaHead.tMinMass = t; }
    void SetMaxPepMass(uint32_t t) { m_stMetaHead.tMaxMass = t; }
    void SetMinPepLength(uint32_t t) { m_stMetaHead.tMinLength = t; }
    void SetMaxPepLength(uint32_t t) { m_stMetaHead.tMaxLength = t; }
    void SetIdxNum(uint8_t t) { m_stMetaHead.tIdxNum = t; }
    void SetMissCleaves(uint8_t t) { m_stMetaHead.tMissCleaveSites = t; }
    void SetMono(bool b) { m_stMetaHead.bMono = b; }
    void SetPep2Pro(bool b) { m_stMetaHead.bPep2Pro = b; }
    void SetDBName(const std::string &strDBName);
    void SetEnzymeName(const std::string &strEnzymeName);

    // Item setters: value first, item index second; the item must exist.
    void SetRPepSQNum(uint32_t t, uint32_t tIndex) { _Item("SetRPepSQNum", tIndex).tPepSQNum = t; }
    void SetPepSQNum(uint32_t t, uint32_t tIndex) { _Item("SetPepSQNum", tIndex).tUniquePepSQNum = t; }
    void SetPepMassNum(uint32_t t, uint32_t tIndex) { _Item("SetPepMassNum", tIndex).tUniqueMassNum = t; }
    void SetMinPepMass(uint32_t t, uint32_t tIndex) { _Item("SetMinPepMass", tIndex).tMinMass = t; }
    void SetMaxPepMass(uint32_t t, uint32_t tIndex) { _Item("SetMaxPepMass", tIndex).tMaxMass = t; }

    // Normalises and stores the work directory ("\" to "/", ends in "/").
    void SetWorkDir(const char *szWorkDir);

    // Writes work dir + stem + ".meta" and its ".txt" twin. tIdxNum must equal
    // the number of items and tMultiplier must not be 0. On failure neither
    // file is left behind half-written.
    void WriteMeta();
    // Patch tUniqueMassNum of the head / of item nIndex in the existing meta
    // file, exactly four bytes; the file is left unchanged on failure.
    void WriteTotalMass(uint32_t tMassNum);
    void WriteMetaItemMass(int nIndex, uint32_t tMassNum);

    size_t _GetMetaHeadSize() const { return sizeof(_META_HEAD); }
    size_t _GetMetaItemSize() const { return sizeof(_META_ITEM); }
    void _WriteMetaHead(FILE *fp);
    void _WriteMetaItems(FILE *fp);

private:
    _META_ITEM &_Item(const char *szMethod, uint32_t tIndex);
    void _BuildMetaName();
    void _Patch(const char *szMethod, uint32_t tValue, int nIndex);

    _META_HEAD m_stMetaHead;
    std::vector<_META_ITEM> m_vstMetaItem;
    std::string m_strWorkDir;
    std::string m_strMetaName;
    std::string m_strMetaTxtName;
    CFilePtr m_fpMeta;    // open only inside WriteMeta
    CFilePtr m_fpMetaTxt; // likewise
};

} // namespace PeptideIndex

#endif
