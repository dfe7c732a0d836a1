#ifndef PEPTIDEINDEX_MASS2PEPFILES_H
#define PEPTIDEINDEX_MASS2PEPFILES_H

// The mass-to-peptide index: per dat file n of a peptide index, a pair
//   stem(n) + ".mass2pep.idx"  8-byte entries (mass, start), masses strictly ascending
//   stem(n) + ".mass2pep.dat"  4-byte peptide identifiers, grouped by mass
// little-endian, no header; the identifiers of idx entry j are dat entries
// start(j) .. start(j + 1) - 1 (the last entry's run ends with the file).
// stem(n) = Mass2PepIndexStem "." n (IndexFileNames.h).

#include <cstdint>
#include <string>
#include <vector>

#include <ace/OS_NS_unistd.h>

#include <peptideindex/format/MetaHead.h>
#include <peptideindex/mass_index/WeighMapExport.h>

namespace PeptideIndex {

constexpr uint64_t MASS2PEP_IDX_ENTRY = 8;
constexpr uint64_t MASS2PEP_DAT_ENTRY = 4;
WEIGHMAP_EXPORT extern const char *const MASS2PEP_IDX_EXT; // ".mass2pep.idx"
WEIGHMAP_EXPORT extern const char *const MASS2PEP_DAT_EXT; // ".mass2pep.dat"

// Work directory (normalised) + stem(n).
WEIGHMAP_EXPORT std::string Mass2PepStem(const std::string &strWorkDir, const _META_HEAD &stHead, int n);

// The window in index units, cut to what a u32 mass can hold. False when it is
// empty (NaN, or min above max).
WEIGHMAP_EXPORT bool Mass2PepWindow(double dfMinMass, double dfMaxMass, uint32_t tMultiplier, uint32_t &tMin, uint32_t &tMax);

// The kind a failure is thrown as, for callers that advise by kind.
enum class Mass2PepFailure {
    Other,
    Damaged, // files that disagree with the meta file or each other: CDamagedIndexError
    Missing  // no .mass2pep.idx file: CMissingMass2PepError
};

// Builds the failure record and throws it without writing it anywhere.
[[noreturn]] WEIGHMAP_EXPORT void Mass2PepFail(const char *szClass, const char *szMethod, const char *szDetail,
                               const std::vector<std::string> &vstrInfo = {});
[[noreturn]] WEIGHMAP_EXPORT void Mass2PepFail(Mass2PepFailure eKind, const char *szClass, const char *szMethod,
                                               const char *szDetail, const std::vector<std::string> &vstrInfo = {});

// Size of an open file, or -1.
WEIGHMAP_EXPORT int64_t Mass2PepFileSize(ACE_HANDLE h);

// Owns a file handle.
class CMass2PepHandle {
public:
    explicit CMass2PepHandle(ACE_HANDLE h = ACE_INVALID_HANDLE) : m_h(h) {}
    CMass2PepHandle(const CMass2PepHandle &) = delete;
    CMass2PepHandle &operator=(const CMass2PepHandle &) = delete;
    ~CMass2PepHandle()
    {
        if (m_h != ACE_INVALID_HANDLE)
            ACE_OS::close(m_h);
    }
    ACE_HANDLE Get() const { return m_h; }
    bool Valid() const { return m_h != ACE_INVALID_HANDLE; }
    void Reset(ACE_HANDLE h)
    {
        Close();
        m_h = h;
    }
    // Closes now and reports whether the close succeeded.
    bool Close()
    {
        const ACE_HANDLE h = m_h;
        m_h = ACE_INVALID_HANDLE;
        return h == ACE_INVALID_HANDLE || ACE_OS::close(h) == 0;
    }

private:
    ACE_HANDLE m_h;
};

} // namespace PeptideIndex

#endif
