/*
 * Turns the head and item records held in memory into an index's binary meta file and a readable
 * text twin, and later overwrites single mass counts in that file. Names, head and items are set
 * first; WriteMeta then derives both file names, checks the head against the items, and writes
 * head before items through two handles that the helper methods share. The patch methods work from
 * the file on disk instead: they derive the name again, so work directory and head must still name
 * the same index. Failures are thrown through ThrowErr, with GuardErr around the larger steps to
 * add context.
 */
#include <peptideindex/builder/MetaCreater.h>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/format/IndexFileNames.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/SeqStore/WorkDir.h>

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;
using proteomics_sdk::ThrowErr;

namespace {

const char *const CLASS_NAME = "CMetaCreater";
const char *const UNKNOWN = "caught an unkown exception";

// fprintf returns a negative number on failure. Output is buffered, so a full disk may stay
// unnoticed here and show only when WriteMeta closes the file.
void CheckPrint(int nResult, const char *szMethod)
{
    if (nResult < 0)
        ThrowErr(CLASS_NAME, szMethod, "Cannot write the text file!");
}

} // namespace

// The two file handles are left out of the list, so a copy starts with none. A new data field has
// to be added here and in operator= by hand, or copies silently lose it.
CMetaCreater::CMetaCreater(const CMetaCreater &other)
    : m_stMetaHead(other.m_stMetaHead), m_vstMetaItem(other.m_vstMetaItem), m_strWorkDir(other.m_strWorkDir),
      m_strMetaName(other.m_strMetaName), m_strMetaTxtName(other.m_strMetaTxtName)
{
}

CMetaCreater &CMetaCreater::operator=(const CMetaCreater &other)
{
    if (this != &other) {
        m_stMetaHead = other.m_stMetaHead;
        m_vstMetaItem = other.m_vstMetaItem;
        m_strWorkDir = other.m_strWorkDir;
        m_strMetaName = other.m_strMetaName;
        m_strMetaTxtName = other.m_strMetaTxtName;
    }
    return *this;
}

void CMetaCreater::Load(std::string strWorkPath, std::string strDBName, std::string strEnzymeName)
{
    // Captures by reference and adds the three arguments to whichever error is being built, so
    // both failures below report the same details.
    auto fnContext = [&](CErrInfo &err) {
        err.Append("strWorkPath = " + strWorkPath);
        err.Append("strDBName = " + strDBName);
        err.Append("strEnzymeName = " + strEnzymeName);
    };
    if (strWorkPath.empty() || strDBName.empty() || strEnzymeName.empty()) {
        CErrInfo err(CLASS_NAME, "Load", "Pointers should not be none!");
        fnContext(err);
        ThrowErr(err);
    }
    // Check both names before storing anything, so a failed Load changes nothing.
    _META_HEAD stHead = m_stMetaHead;
    // The names go into a local copy of the head, which keeps the current numeric fields. If the
    // second name does not fit, the first is discarded along with the copy.
    if (!CopyMetaName(stHead.cDBName, strDBName) || !CopyMetaName(stHead.cEnzyme, strEnzymeName)) {
        CErrInfo err(CLASS_NAME, "Load", "strcpy");
        fnContext(err);
        ThrowErr(err);
    }
    m_strWorkDir = ProteinIndex::NormaliseWorkDir(strWorkPath);
    m_stMetaHead = stHead;
}

void CMetaCreater::SetDBName(const std::string &strDBName)
{
    // The file name is derived from the head, so after a name change the next write or patch goes
    // to a different meta file.
    if (!CopyMetaName(m_stMetaHead.cDBName, strDBName))
        ThrowErr(CLASS_NAME, "SetDBName", "strcpy", "strDBName = " + strDBName);
}

void CMetaCreater::SetEnzymeName(const std::string &strEnzymeName)
{
    if (!CopyMetaName(m_stMetaHead.cEnzyme, strEnzymeName))
        ThrowErr(CLASS_NAME, "SetEnzymeName", "strcpy", "strEnzymeName = " + strEnzymeName);
}

void CMetaCreater::SetWorkDir(const char *szWorkDir)
{
    if (!szWorkDir)
        ThrowErr(CLASS_NAME, "SetWorkDir", "");
    m_strWorkDir = ProteinIndex::NormaliseWorkDir(szWorkDir);
}

// The reference points into the vector and is invalidated when AppendMetaItem reallocates or
// SetMetaItems replaces the items; use it at once, as the item setters do.
_META_ITEM &CMetaCreater::_Item(const char *szMethod, uint32_t tIndex)
{
    if (tIndex >= m_vstMetaItem.size()) {
        CErrInfo err(CLASS_NAME, szMethod, "Index out of range!");
        err.Append(ErrNum("tIndex = ", tIndex));
        err.Append(ErrNum("m_vstMetaItem.size() = ", static_cast<long long>(m_vstMetaItem.size())));
        ThrowErr(err);
    }
    return m_vstMetaItem[tIndex];
}

// Runs at the start of each write and patch, because the setters change the head and directory
// without touching the stored names. Until then GetMetaName returns the previous name, or an empty
// one.
void CMetaCreater::_BuildMetaName()
{
    m_strMetaName = MetaFileName(IndexStem(m_strWorkDir, m_stMetaHead));
    m_strMetaTxtName = MetaTextName(m_strMetaName);
}

void CMetaCreater::WriteMeta()
{
    _BuildMetaName();
    GuardErr(
        CLASS_NAME, "WriteMeta", "", UNKNOWN, [&](CErrInfo &err) { err.Append("m_strMetaName = " + m_strMetaName); },
        [&] {
            // Readers divide by the multiplier and read tIdxNum items: refuse a
            // head that would make them fail or misread.
            if (m_stMetaHead.tMultiplier == 0)
                ThrowErr(CLASS_NAME, "WriteMeta", "tMultiplier should not be zero!");
            // SetIdxNum takes one byte, so a count of 300 passed to it arrives as 44 and is
            // refused here against 300 items.
            if (m_stMetaHead.tIdxNum != m_vstMetaItem.size()) {
                CErrInfo err(CLASS_NAME, "WriteMeta", "tIdxNum does not match the items!");
                err.Append(ErrNum("tIdxNum = ", m_stMetaHead.tIdxNum));
                err.Append(ErrNum("m_vstMetaItem.size() = ", static_cast<long long>(m_vstMetaItem.size())));
                ThrowErr(err);
            }
            // Each flag is set only once its file was opened, which already truncated it. If the
            // text file cannot be opened, the new meta file is removed but an existing text file
            // is left alone.
            bool bMetaMade = false, bTxtMade = false;
            try {
                m_fpMeta = OpenFilePtr(m_strMetaName, "wb");
                if (!m_fpMeta)
                    ThrowErr(CLASS_NAME, "WriteMeta", "Cannot open file!", "strFileName = " + m_strMetaName);
                bMetaMade = true;
                m_fpMetaTxt = OpenFilePtr(m_strMetaTxtName, "w");
                if (!m_fpMetaTxt)
                    ThrowErr(CLASS_NAME, "WriteMeta", "Cannot open file!", "strFileName = " + m_strMetaTxtName);
                bTxtMade = true;
                // The head must go first: it is written at offset 0, while the items go to the
                // current end of the file.
                _WriteMetaHead(m_fpMeta.get());
                _WriteMetaItems(m_fpMeta.get());
                // The result is kept in a variable so that the text file is closed even when
                // closing the meta file fails. Closing flushes the buffers, so late write errors
                // appear here.
                const bool bMetaClosed = CloseFilePtr(m_fpMeta);
                if (!CloseFilePtr(m_fpMetaTxt) || !bMetaClosed)
                    ThrowErr(CLASS_NAME, "WriteMeta", "Cannot close file!");
            } catch (...) {
                // Nothing half-written stays behind.
                m_fpMeta.reset();
                m_fpMetaTxt.reset();
                if (bMetaMade)
                    std::remove(m_strMetaName.c_str());
                if (bTxtMade)
                    std::remove(m_strMetaTxtName.c_str());
                // Rethrows the original exception, so GuardErr still sees the first cause.
                throw;
            }
        });
}

void CMetaCreater::_WriteMetaHead(FILE *fp)
{
    GuardErr(CLASS_NAME, "_WriteMetaHead", "", UNKNOWN, [&] {
        // The method is public but also needs the text handle, which is open only during
        // WriteMeta; a call from elsewhere ends here.
        if (!fp || !m_fpMetaTxt)
            ThrowErr(CLASS_NAME, "_WriteMetaHead", "Pointer should not be none!");
        // Records where the items begin. _Patch reads this value back from the first four bytes of
        // the file to locate them.
        m_stMetaHead.tOffset = META_HEAD_FILE_SIZE;
        unsigned char acHead[META_HEAD_FILE_SIZE];
        EncodeMetaHead(m_stMetaHead, acHead);
        if (std::fseek(fp, 0, SEEK_SET) != 0 || std::fwrite(acHead, 1, sizeof acHead, fp) != sizeof acHead)
            ThrowErr(CLASS_NAME, "_WriteMetaHead", "Cannot write the meta file!");

        const _META_HEAD &st = m_stMetaHead;
        FILE *fpTxt = m_fpMetaTxt.get();
        CheckPrint(std::fprintf(fpTxt, "[Head]\n"), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "db_name = %s\n", st.cDBName), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "enzyme_name = %s\n", st.cEnzyme), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "sizeof(head) = %u\n", st.tOffset), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "pep_sq_num = %u\n", st.tPepSQNum), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "unique_pep_sq_num = %u\n", st.tUniquePepSQNum), "_WriteMetaHead");
        // Integer division drops the fraction: with a multiplier of 10000, a stored 6009999 prints
        // as 600. WriteMeta has already refused a zero multiplier.
        CheckPrint(std::fprintf(fpTxt, "min_mass = %u\n", st.tMinMass / st.tMultiplier), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "max_mass = %u\n", st.tMaxMass / st.tMultiplier), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "min_len = %u\n", st.tMinLength), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "max_len = %u\n", st.tMaxLength), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "max_miss_cleave_site = %u\n", unsigned(st.tMissCleaveSites)), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "dat_num = %u\n", unsigned(st.tIdxNum)), "_WriteMetaHead");
        CheckPrint(std::fprintf(fpTxt, "multiplier = %u\n", st.tMultiplier), "_WriteMetaHead");
    });
}

void CMetaCreater::_WriteMetaItems(FILE *fp)
{
    GuardErr(CLASS_NAME, "_WriteMetaItems", "", UNKNOWN, [&] {
        if (!fp || !m_fpMetaTxt)
            ThrowErr(CLASS_NAME, "_WriteMetaItems", "Pointer should not be none!");
        // Items are encoded back to back, item j at j * META_ITEM_FILE_SIZE, and written in one
        // call. With no items the buffer is empty, fwrite returns 0 as expected, and the file
        // holds just the head.
        std::vector<unsigned char> vcBuf(m_vstMetaItem.size() * META_ITEM_FILE_SIZE);
        for (size_t j = 0; j < m_vstMetaItem.size(); ++j)
            EncodeMetaItem(m_vstMetaItem[j], vcBuf.data() + j * META_ITEM_FILE_SIZE);
        if (std::fseek(fp, 0, SEEK_END) != 0 || std::fwrite(vcBuf.data(), 1, vcBuf.size(), fp) != vcBuf.size())
            ThrowErr(CLASS_NAME, "_WriteMetaItems", "Cannot write the meta file!");

        const uint32_t tMultiplier = m_stMetaHead.tMultiplier;
        FILE *fpTxt = m_fpMetaTxt.get();
        for (size_t j = 0; j < m_vstMetaItem.size(); ++j) {
            const _META_ITEM &st = m_vstMetaItem[j];
            CheckPrint(std::fprintf(fpTxt, "[Dat%u]\n", unsigned(j)), "_WriteMetaItems");
            CheckPrint(std::fprintf(fpTxt, "pep_sq_num = %u\n", st.tPepSQNum), "_WriteMetaItems");
            CheckPrint(std::fprintf(fpTxt, "unique_pep_sq_num = %u\n", st.tUniquePepSQNum), "_WriteMetaItems");
            CheckPrint(std::fprintf(fpTxt, "min_mass = %u\n", st.tMinMass / tMultiplier), "_WriteMetaItems");
            CheckPrint(std::fprintf(fpTxt, "max_mass = %u\n", st.tMaxMass / tMultiplier), "_WriteMetaItems");
        }
    });
}

void CMetaCreater::WriteTotalMass(uint32_t tMassNum)
{
    GuardErr(CLASS_NAME, "WriteTotalMass", "", UNKNOWN, [&] { _Patch("WriteTotalMass", tMassNum, -1); });
    // Reached only when the patch succeeded, so memory does not run ahead of the file. The text
    // twin prints no mass count and needs no change.
    m_stMetaHead.tUniqueMassNum = tMassNum;
}

void CMetaCreater::WriteMetaItemMass(int nIndex, uint32_t tMassNum)
{
    GuardErr(CLASS_NAME, "WriteMetaItemMass", "", UNKNOWN, [&] {
        // Negative indexes must stop here, because _Patch takes them to mean the head and would
        // overwrite the total.
        if (nIndex < 0)
            ThrowErr(CLASS_NAME, "WriteMetaItemMass", "Index out of range!", ErrNum("nIndex = ", nIndex));
        _Patch("WriteMetaItemMass", tMassNum, nIndex);
    });
    // The file's own count decided whether the index was valid. This object may hold fewer items,
    // for instance when only the names were loaded, and then just the file changes.
    if (static_cast<size_t>(nIndex) < m_vstMetaItem.size())
        m_vstMetaItem[nIndex].tUniqueMassNum = tMassNum;
}

// Patches one u32 of the meta file named by the current head: the head's
// tUniqueMassNum when nIndex < 0, else item nIndex's. Offsets and bounds come
// from the file itself, and everything is checked before the one write.
void CMetaCreater::_Patch(const char *szMethod, uint32_t tValue, int nIndex)
{
    _BuildMetaName();
    // Mode r+b updates in place: it neither truncates an existing file nor creates a missing one.
    CFilePtr pFile = OpenFilePtr(m_strMetaName, "r+b");
    if (!pFile)
        ThrowErr(CLASS_NAME, szMethod, "Cannot open file!", "m_strMetaName = " + m_strMetaName);
    FILE *fp = pFile.get();
    unsigned char acHead[META_HEAD_FILE_SIZE];
    // Starting at -1 lets a failed seek or ftell fall into the same size check as a file too short
    // for a head.
    long lSize = -1;
    if (std::fseek(fp, 0, SEEK_END) == 0)
        lSize = std::ftell(fp);
    if (lSize < long(META_HEAD_FILE_SIZE) || std::fseek(fp, 0, SEEK_SET) != 0 ||
        std::fread(acHead, 1, sizeof acHead, fp) != sizeof acHead)
        ThrowErr(CLASS_NAME, szMethod, "Not a meta file!", "m_strMetaName = " + m_strMetaName);
    const uint32_t tOffset = GetU32LE(acHead);
    // The offset may exceed the encoded head size, up to the in-memory struct's size, so item
    // positions below use tOffset and not the constant.
    if (tOffset < META_HEAD_FILE_SIZE || tOffset > sizeof(_META_HEAD))
        ThrowErr(CLASS_NAME, szMethod, "Not a meta file!", "m_strMetaName = " + m_strMetaName);

    long lAt = 16; // tUniqueMassNum of the head
    if (nIndex >= 0) {
        const unsigned tIdxNum = acHead[554];
        const long lItemEnd = long(tOffset) + long(META_ITEM_FILE_SIZE) * (nIndex + 1L);
        // The index must be within the head's count and the whole item within the file, which
        // catches truncated files. Index 2 needs a count of at least 3 and tOffset plus three item
        // sizes of data.
        if (unsigned(nIndex) >= tIdxNum || lItemEnd > lSize) {
            CErrInfo err(CLASS_NAME, szMethod, "Index out of range!");
            err.Append(ErrNum("nIndex = ", nIndex));
            err.Append(ErrNum("tIdxNum = ", tIdxNum));
            ThrowErr(err);
        }
        // The count sits 8 bytes into its item, so for index 2 the position is tOffset plus two
        // item sizes plus 8.
        lAt = long(tOffset) + long(META_ITEM_FILE_SIZE) * nIndex + 8;
        std::printf("index: %u %d", tOffset, nIndex);
    }
    unsigned char ac[4];
    PutU32LE(ac, tValue);
    // The seek is required even apart from the position: C demands a repositioning call between
    // reading and writing on an update stream.
    if (std::fseek(fp, lAt, SEEK_SET) != 0 || std::fwrite(ac, 1, 4, fp) != 4)
        ThrowErr(CLASS_NAME, szMethod, "Cannot write the meta file!", "m_strMetaName = " + m_strMetaName);
    // The four bytes may still be buffered, so the patch counts as done only after a successful
    // close.
    if (!CloseFilePtr(pFile))
        ThrowErr(CLASS_NAME, szMethod, "Cannot close file!", "m_strMetaName = " + m_strMetaName);
}

} // namespace PeptideIndex
