#ifndef PROTEOMICS_SDK_FAILURES_H
#define PROTEOMICS_SDK_FAILURES_H

// Failures a program acts on by kind (its advice, its exit status) instead of
// by searching the text. Each is a std::runtime_error whose what() is the
// usual failure trace, so a handler of runtime_error still catches it, and
// the guarding levels of ErrInfo.h keep the kind while they add their lines.

#include <stdexcept>
#include <string>

namespace proteomics_sdk {

// A failure that a guarding level throws again as the same kind.
class CKindedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Throws a failure of this kind carrying strText (a wrapping level's trace).
    [[noreturn]] virtual void RethrowWith(const std::string &strText) const = 0;
};

template <class Self>
class CKindedErrorOf : public CKindedError {
public:
    using CKindedError::CKindedError;
    [[noreturn]] void RethrowWith(const std::string &strText) const override { throw Self(strText); }
};

// The protein database beside an index is not the one the index was built from.
class CDatabaseChangedError : public CKindedErrorOf<CDatabaseChangedError> {
public:
    using CKindedErrorOf::CKindedErrorOf;
};

// A mass range of a build holds no peptide that passes the filter.
class CEmptyRangeError : public CKindedErrorOf<CEmptyRangeError> {
public:
    using CKindedErrorOf::CKindedErrorOf;
};

// Index files that disagree with their meta file or with each other.
class CDamagedIndexError : public CKindedErrorOf<CDamagedIndexError> {
public:
    using CKindedErrorOf::CKindedErrorOf;
};

// The mass-to-peptide index file of a range is not there (an index built
// without it, or one whose files were removed).
class CMissingMass2PepError : public CKindedErrorOf<CMissingMass2PepError> {
public:
    using CKindedErrorOf::CKindedErrorOf;
};

// A build that would pass a 32-bit limit of the index format (positions,
// identifiers, list offsets, range numbers); refused at its counting pass.
class CFormatLimitError : public CKindedErrorOf<CFormatLimitError> {
public:
    using CKindedErrorOf::CKindedErrorOf;
};

// A command line or setting refused before any work; the text says what to give.
class CUsageError : public CKindedErrorOf<CUsageError> {
public:
    using CKindedErrorOf::CKindedErrorOf;
};

} // namespace proteomics_sdk

#endif
