#include <peptideindex/read/MetaReader.h>

#include <initializer_list>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/format/IndexRecordIO.h>
#include <peptideindex/SeqStore/WorkDir.h>

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;
using proteomics_sdk::ErrNum;
using proteomics_sdk::GuardErr;
using proteomics_sdk::ThrowErr;

namespace {

const char *const CLASS_NAME = "CMetaReader";
const char *const UNKNOWN = "Caught an unkown exception!";

} // namespace

CMetaReader::CMetaReader(const CMetaReader &other)
    : m_stMetaHead(other.m_stMetaHead), m_vstMetaItem(other.m_vstMetaItem), m_strWorkDir(other.m_strWorkDir),
      m_strMetaName(other.m_strMetaName)
{
}

CMetaReader &CMetaReader::operator=(const CMetaReader &other)
{
    if (this != &other) {
        CloseFile();
        m_stMetaHead = other.m_stMetaHead;
        m_vstMetaItem = other.m_vstMetaItem;
        m_strWorkDir = other.m_strWorkDir;
        m_strMetaName = other.m_strMetaName;
    }
    return *this;
}

CMetaReader::~CMetaReader() = default;

void CMetaReader::Load(std::string strWorkPath, std::string strMetaName)
{
    auto fnContext = [&](CErrInfo &err) {
        err.Append("strWorkPath = " + strWorkPath);
        err.Append("strMetaName = " + strMetaName);
    };
    if (strWorkPath.empty() || strMetaName.empty()) {
        CErrInfo err(CLASS_NAME, "Load", "Strings should not be null!");
        fnContext(err);
        ThrowErr(err);
    }
    GuardErr(CLASS_NAME, "Load", "", UNKNOWN, fnContext, [&] {
        // Read everything into locals first; commit only when all of it is sound.
        const std::string strWorkDir = ProteinIndex::NormaliseWorkDir(strWorkPath);
        CFilePtr fp = _Open(strWorkDir + strMetaName);
        _META_HEAD stHead;
        std::vector<_META_ITEM> vstItems;
        _ReadHead(fp.get(), stHead);
        _ReadItems(fp.get(), stHead, vstItems);
        m_fpMeta = std::move(fp);
        m_strWorkDir = strWorkDir;
        m_strMetaName = strMetaName;
        m_stMetaHead = stHead;
        m_vstMetaItem = std::move(vstItems);
    });
}

void CMetaReader::SetWorkDir(const char *szWorkDir)
{
    if (!szWorkDir)
        ThrowErr(CLASS_NAME, "SetWorkDir", "");
    m_strWorkDir = ProteinIndex::NormaliseWorkDir(szWorkDir);
}

CFilePtr CMetaReader::_Open(const std::string &strPath) const
{
    CFilePtr fp = OpenFilePtr(strPath, "rb");
    if (!fp)
        ThrowErr(CLASS_NAME, "OpenFile", "Cannot open file!", "strFileName = " + strPath);
    return fp;
}

void CMetaReader::OpenFile()
{
    m_fpMeta = _Open(m_strWorkDir + m_strMetaName);
}

void CMetaReader::_RequireOpen(const char *szMethod) const
{
    if (!m_fpMeta)
        ThrowErr(CLASS_NAME, szMethod, "File is not open!", "m_strMetaName = " + m_strMetaName);
}

void CMetaReader::SetMetaHead()
{
    _RequireOpen("SetMetaHead");
    _META_HEAD stHead;
    _ReadHead(m_fpMeta.get(), stHead);
    m_stMetaHead = stHead;
}

void CMetaReader::SetMetaItems()
{
    GuardErr(CLASS_NAME, "SetMetaItems", "", UNKNOWN, [&] {
        _RequireOpen("SetMetaItems");
        std::vector<_META_ITEM> vstItems;
        _ReadItems(m_fpMeta.get(), m_stMetaHead, vstItems);
        m_vstMetaItem = std::move(vstItems);
    });
}

uint32_t CMetaReader::_GetMetaHeadSize()
{
    _RequireOpen("_GetMetaHeadSize");
    unsigned char ac[4];
    FILE *fp = m_fpMeta.get();
    if (std::fseek(fp, 0, SEEK_SET) != 0 || std::fread(ac, 1, 4, fp) != 4 || std::fseek(fp, 0, SEEK_SET) != 0)
        ThrowErr(CLASS_NAME, "_GetMetaHeadSize", "Cannot read the meta file!", "m_strMetaName = " + m_strMetaName);
    return GetU32LE(ac);
}

void CMetaReader::CloseFile() { m_fpMeta.reset(); }

void CMetaReader::CheckConsistency() const
{
    auto fnFail = [&](const char *szDetail, std::initializer_list<std::string> ilInfo) {
        CErrInfo err(CLASS_NAME, "CheckConsistency", szDetail);
        for (const std::string &str : ilInfo)
            err.Append(str);
        err.Append("m_strMetaName = " + m_strMetaName);
        proteomics_sdk::ThrowErrAs<proteomics_sdk::CDamagedIndexError>(err);
    };
    const std::string strDBName = m_stMetaHead.cDBName;
    // The name is joined to the work directory: a path part would reach outside it.
    if (strDBName.find_first_of("/\\") != std::string::npos || strDBName == "..")
        fnFail("Database name leaves the work directory!", {"cDBName = " + strDBName});
    uint64_t tPep = 0, tUnique = 0, tMass = 0;
    for (size_t j = 0; j < m_vstMetaItem.size(); ++j) {
        const _META_ITEM &st = m_vstMetaItem[j];
        tPep += st.tPepSQNum;
        tUnique += st.tUniquePepSQNum;
        tMass += st.tUniqueMassNum;
        if (st.tMinMass > st.tMaxMass || (j > 0 && st.tMinMass < m_vstMetaItem[j - 1].tMaxMass))
            fnFail("Item mass bounds do not ascend!", {"tItem = " + std::to_string(j), "tMinMass = " + std::to_string(st.tMinMass),
                                                       "tMaxMass = " + std::to_string(st.tMaxMass)});
    }
    const struct {
        const char *szField;
        uint32_t tHead;
        uint64_t tItems;
    } aCounts[] = {{"tPepSQNum", m_stMetaHead.tPepSQNum, tPep},
                   {"tUniquePepSQNum", m_stMetaHead.tUniquePepSQNum, tUnique},
                   {"tUniqueMassNum", m_stMetaHead.tUniqueMassNum, tMass}};
    for (const auto &c : aCounts)
        if (c.tHead != c.tItems)
            fnFail("Head count differs from the items' sum!",
                   {std::string("strField = ") + c.szField, "tHead = " + std::to_string(c.tHead),
                    "tItems = " + std::to_string(c.tItems)});
}

void CMetaReader::CheckForReading() const
{
    CheckConsistency();
    if (m_stMetaHead.tMultiplier != MASS_MULTIPLIER) {
        CErrInfo err(CLASS_NAME, "CheckForReading", "Mass multiplier is not " + std::to_string(MASS_MULTIPLIER) + "!");
        err.Append("tMultiplier = " + std::to_string(m_stMetaHead.tMultiplier));
        err.Append("m_strMetaName = " + m_strMetaName);
        proteomics_sdk::ThrowErrAs<proteomics_sdk::CDamagedIndexError>(err);
    }
}

long CMetaReader::_FileSize(FILE *fp)
{
    if (std::fseek(fp, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(fp);
}

void CMetaReader::_ReadHead(FILE *fp, _META_HEAD &stHead)
{
    const long lSize = _FileSize(fp);
    unsigned char ac[sizeof(_META_HEAD)];
    if (lSize < long(META_HEAD_FILE_SIZE) || std::fseek(fp, 0, SEEK_SET) != 0 || std::fread(ac, 1, 4, fp) != 4)
        ThrowErr(CLASS_NAME, "SetMetaHead", "Meta file shorter than its head!", ErrNum("tFileSize = ", lSize));
    // A head size this system never wrote means this is not one of its meta files.
    const uint32_t tOffset = GetU32LE(ac);
    if (tOffset < META_HEAD_FILE_SIZE || tOffset > sizeof(_META_HEAD) || long(tOffset) > lSize)
        ThrowErr(CLASS_NAME, "SetMetaHead", "Not a meta file: bad head size!", ErrNum("tOffset = ", tOffset));
    if (std::fseek(fp, 0, SEEK_SET) != 0 || std::fread(ac, 1, tOffset, fp) != tOffset)
        ThrowErr(CLASS_NAME, "SetMetaHead", "Cannot read the meta file!");
    if (!DecodeMetaHead(ac, stHead))
        ThrowErr(CLASS_NAME, "SetMetaHead", "Not a meta file: name without terminator!");
}

void CMetaReader::_ReadItems(FILE *fp, const _META_HEAD &stHead, std::vector<_META_ITEM> &vstItems)
{
    const long lSize = _FileSize(fp);
    const long lEnd = long(stHead.tOffset) + long(META_ITEM_FILE_SIZE) * stHead.tIdxNum;
    if (lSize < lEnd) {
        CErrInfo err(CLASS_NAME, "SetMetaItems", "Items reach past the end of the file!");
        err.Append(ErrNum("tOffset = ", stHead.tOffset));
        err.Append(ErrNum("tIdxNum = ", stHead.tIdxNum));
        err.Append(ErrNum("tFileSize = ", lSize));
        ThrowErr(err);
    }
    std::vector<unsigned char> vcBuf(META_ITEM_FILE_SIZE * stHead.tIdxNum);
    if (std::fseek(fp, stHead.tOffset, SEEK_SET) != 0 || std::fread(vcBuf.data(), 1, vcBuf.size(), fp) != vcBuf.size())
        ThrowErr(CLASS_NAME, "SetMetaItems", "Cannot read the meta file!");
    vstItems.resize(stHead.tIdxNum);
    for (size_t j = 0; j < vstItems.size(); ++j)
        DecodeMetaItem(vcBuf.data() + j * META_ITEM_FILE_SIZE, vstItems[j]);
}

} // namespace PeptideIndex
