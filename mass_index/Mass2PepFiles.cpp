/*
 * Holds the helpers behind the mass-to-peptide files: naming a pair, turning a mass window in
 * daltons into integer index units, and throwing failures by kind. The window is checked as
 * doubles before it is converted, because the saturating conversion hides NaN and negative bounds.
 */
#include <peptideindex/mass_index/Mass2PepFiles.h>

#include <cmath>
#include <sys/stat.h>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/format/IndexFileNames.h>

namespace PeptideIndex {

const char *const MASS2PEP_IDX_EXT = ".mass2pep.idx";
const char *const MASS2PEP_DAT_EXT = ".mass2pep.dat";

std::string Mass2PepStem(const std::string &strWorkDir, const _META_HEAD &stHead, int n)
{
    return RangeStem(Mass2PepIndexStem(strWorkDir, stHead), n);
}

namespace {

// Truncates toward zero like the integer conversion would, but saturates
// instead of wrapping, so a negative lower end means "from the start".
uint32_t ToUnits(double dfMass, uint32_t tMultiplier)
{
    // With a multiplier of 1000, 500.1239 becomes 500123, not 500124.
    const double df = std::trunc(dfMass * tMultiplier);
    if (!(df > 0)) // NaN too (a multiplier of 0 and an infinite bound)
        return 0;
    // Casting a double too large for the target type is undefined in C++, so the cut comes before
    // the cast.
    if (df >= double(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<uint32_t>(df);
}

} // namespace

bool Mass2PepWindow(double dfMinMass, double dfMaxMass, uint32_t tMultiplier, uint32_t &tMin, uint32_t &tMax)
{
    // A window wholly below zero must be refused here: both ends would saturate to 0, and [-2, -1]
    // would match a stored mass of 0.
    if (std::isnan(dfMinMass) || std::isnan(dfMaxMass) || dfMinMass > dfMaxMass || dfMaxMass < 0)
        return false;
    tMin = ToUnits(dfMinMass, tMultiplier);
    tMax = ToUnits(dfMaxMass, tMultiplier);
    return tMin <= tMax;
}

void Mass2PepFail(const char *szClass, const char *szMethod, const char *szDetail,
                  const std::vector<std::string> &vstrInfo)
{
    Mass2PepFail(Mass2PepFailure::Other, szClass, szMethod, szDetail, vstrInfo);
}

void Mass2PepFail(Mass2PepFailure eKind, const char *szClass, const char *szMethod, const char *szDetail,
                  const std::vector<std::string> &vstrInfo)
{
    proteomics_sdk::CErrInfo err(szClass, szMethod, szDetail);
    for (const std::string &str : vstrInfo)
        err.Append(str);
    switch (eKind) {
    case Mass2PepFailure::Damaged:
        proteomics_sdk::ThrowErrQuietAs<proteomics_sdk::CDamagedIndexError>(err);
    case Mass2PepFailure::Missing:
        proteomics_sdk::ThrowErrQuietAs<proteomics_sdk::CMissingMass2PepError>(err);
    case Mass2PepFailure::Other:
        break;
    }
    proteomics_sdk::ThrowErrQuiet(err);
}

int64_t Mass2PepFileSize(ACE_HANDLE h)
{
    struct stat st;
    // The -1 keeps a failure distinct from an empty file, which gives 0.
    if (h == ACE_INVALID_HANDLE || fstat(h, &st) != 0)
        return -1;
    return st.st_size;
}

} // namespace PeptideIndex
