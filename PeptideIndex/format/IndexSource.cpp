/*
 * Ties an index to the protein database it was built from, through a small text file beside the
 * meta file. Writing records the database name, the store's residue space size and checksum, then
 * the settings. On reading, the settings and the size can be fetched before a store is opened and
 * the database name chosen from them; the opened store is then compared with the recorded size and
 * checksum. An absent file passes the check and gives empty settings, while one that is present
 * but cannot be read throws.
 */
#include <peptideindex/format/IndexSource.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/format/FileHandle.h>
#include <peptideindex/format/IndexFileNames.h>

namespace PeptideIndex {

using proteomics_sdk::CErrInfo;

namespace {

const char *const CLASS_NAME = "CIndexSource";

// Error picks the type a caller can catch: the default for file trouble, CDatabaseChangedError for
// a mismatch.
template <class Error = std::runtime_error>
[[noreturn]] void Fail(const char *szMethod, const char *szDetail, std::initializer_list<std::string> ilInfo)
{
    CErrInfo err(CLASS_NAME, szMethod, szDetail);
    for (const std::string &str : ilInfo)
        err.Append(str);
    proteomics_sdk::ThrowErrAs<Error>(err);
}

} // namespace

std::string IndexSourcePath(const std::string &strMetaPath) { return SourceFileName(strMetaPath); }

namespace {

// Only a name that is not there at all means an index from before source
// files: a dangling link or an unreadable file must not switch the check off.
bool HasSourceFile(const std::string &strPath)
{
    struct stat st;
    // lstat looks at a link itself, so a dangling one counts as present and the later open reports
    // it.
    return lstat(strPath.c_str(), &st) == 0 || errno != ENOENT;
}

} // namespace

void WriteIndexSource(const std::string &strMetaPath, const std::string &strDBName,
                      const ProteinIndex::CRandomReader &store, const CIndexSettings &settings)
{
    const std::string strPath = IndexSourcePath(strMetaPath);
    CFilePtr fp = OpenFilePtr(strPath, "w");
    if (!fp)
        Fail("WriteIndexSource", "Cannot open file!", {"strFileName = " + strPath});
    // CheckIndexSource scans these three lines in this order and wording, so the two formats must
    // change together.
    std::fprintf(fp.get(), "database = %s\nresidue_space = %zu\nresidue_checksum = %016" PRIx64 "\n",
                 strDBName.c_str(), store.GetSQBufferSize(), store.GetResidueChecksum());
    std::fputs(settings.Text().c_str(), fp.get());
    // Output is buffered, so a full disk may show only at the close; the incomplete file is
    // removed before the throw.
    if (!CloseFilePtr(fp)) {
        std::remove(strPath.c_str());
        Fail("WriteIndexSource", "Cannot write file!", {"strFileName = " + strPath});
    }
}

void CheckIndexSource(const std::string &strMetaPath, const std::string &strDBName,
                      const ProteinIndex::CRandomReader &store)
{
    const std::string strPath = IndexSourcePath(strMetaPath);
    if (!HasSourceFile(strPath))
        return; // an index from before source files
    CFilePtr fp = OpenFilePtr(strPath, "r");
    char szName[260] = {};
    unsigned long long llSpace = 0;
    uint64_t tChecksum = 0;
    // The width 259 leaves the last byte of szName for the terminator; fewer than three
    // conversions count as an unreadable file.
    if (!fp || std::fscanf(fp.get(), "database = %259[^\n]\nresidue_space = %llu\nresidue_checksum = %" SCNx64,
                           szName, &llSpace, &tChecksum) != 3)
        Fail("CheckIndexSource", "Cannot read the index's source file!", {"strFileName = " + strPath});
    // The names are not compared: a renamed database with the same residues passes, and szName
    // only serves the message.
    if (llSpace != store.GetSQBufferSize() || tChecksum != store.GetResidueChecksum())
        Fail<proteomics_sdk::CDatabaseChangedError>("CheckIndexSource", "The protein database is not the one the index was built from!",
             {"strMetaName = " + strMetaPath, "strDatabase = " + strDBName,
              "strSourceFile = " + strPath + " (built from " + szName + ")"});
}

CIndexSettings ReadIndexSettings(const std::string &strMetaPath, uint64_t *pResidueSpace)
{
    // Set before the early return, so the caller gets 0, not a stale value, when there is no
    // source file.
    if (pResidueSpace)
        *pResidueSpace = 0;
    const std::string strPath = IndexSourcePath(strMetaPath);
    if (!HasSourceFile(strPath))
        return CIndexSettings();
    CFilePtr fp = OpenFilePtr(strPath, "r");
    if (!fp)
        Fail("ReadIndexSettings", "Cannot read the index's source file!", {"strFileName = " + strPath});
    std::string strText;
    char sz[4096];
    size_t n = 0;
    // A source file is a few hundred bytes; more is not one of ours.
    while ((n = std::fread(sz, 1, sizeof sz, fp.get())) > 0 && strText.size() < (1u << 20))
        strText.append(sz, n);
    if (std::ferror(fp.get()))
        Fail("ReadIndexSettings", "Cannot read the index's source file!", {"strFileName = " + strPath});
    // The database lines come first and are the source check's.
    CIndexSettings settings = CIndexSettings::Parse(strText), recorded;
    // A missing line makes Get return an empty string, which strtoull turns into 0.
    if (pResidueSpace)
        *pResidueSpace = std::strtoull(settings.Get("residue_space").c_str(), nullptr, 10);
    for (const CIndexSettings::Item &item : settings.Items())
        if (item.first != "database" && item.first != "residue_space" && item.first != "residue_checksum")
            recorded.Set(item.first, item.second);
    return recorded;
}

std::string IndexDatabaseName(const std::string &strWorkDir, const CIndexSettings &settings,
                              const std::string &strDBName)
{
    const std::string strFile = settings.DatabaseFile();
    struct stat st;
    // The two parts are joined without a separator, so strWorkDir must end with one. stat follows
    // links: a link to a regular file counts, a folder does not.
    if (!strFile.empty() && stat((strWorkDir + strFile).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return strFile;
    return strDBName;
}

} // namespace PeptideIndex
