#ifndef PROTEOMICS_SDK_ERRINFO_H
#define PROTEOMICS_SDK_ERRINFO_H

#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include <peptideindex/common/Failures.h>

namespace proteomics_sdk {

// One level of a failure trace: the innermost failure comes first, each
// guarding level adds one "at" line with its context lines.
class CErrInfo {
public:
    CErrInfo(const std::string &strClass, const std::string &strMethod, const std::string &strDetail)
        : m_strClass(strClass), m_strMethod(strMethod), m_strDetail(strDetail) {}

    void Append(const std::string &strInfo)
    {
        if (strInfo.empty())
            return;
        m_strInfo += "\t\t  ";
        m_strInfo += strInfo;
        m_strInfo += "\n";
    }

    void SetException(const std::exception &e) { m_strException = e.what(); }

    std::string Get() const
    {
        return m_strException + "\t  at " + m_strClass + "::" + m_strMethod + "() " + m_strDetail + "\n" + m_strInfo;
    }

    std::string Get(const std::exception &e)
    {
        SetException(e);
        return Get();
    }

    std::string m_strClass;
    std::string m_strMethod;
    std::string m_strDetail;
    std::string m_strInfo;
    std::string m_strException;
};

// Context value formatted the way every failure text formats numbers ("%d").
inline std::string ErrNum(const std::string &strLabel, long long n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(n));
    return strLabel + buf;
}

// Throws strText as the same kind of failure as pCause: a plain runtime error
// when the cause has no kind or there is none.
[[noreturn]] inline void ThrowLike(const std::exception *pCause, const std::string &strText)
{
    if (const auto *pKinded = dynamic_cast<const CKindedError *>(pCause))
        pKinded->RethrowWith(strText);
    throw std::runtime_error(strText);
}

// Writes the record's text to the error stream, then throws it as Error
// (a kind of Failures.h, or a plain runtime error).
template <class Error = std::runtime_error>
[[noreturn]] void ThrowErrAs(const CErrInfo &err)
{
    std::string strText = err.Get();
    std::cerr << strText << std::endl;
    throw Error(strText);
}

[[noreturn]] inline void ThrowErr(const CErrInfo &err) { ThrowErrAs<std::runtime_error>(err); }

// A one-level record with at most one context line, written and thrown.
[[noreturn]] inline void ThrowErr(const std::string &strClass, const std::string &strMethod,
                                  const std::string &strDetail, const std::string &strInfo = "")
{
    CErrInfo err(strClass, strMethod, strDetail);
    err.Append(strInfo);
    ThrowErr(err);
}

// The same, without writing (sites that only throw).
template <class Error = std::runtime_error>
[[noreturn]] void ThrowErrQuietAs(const CErrInfo &err)
{
    throw Error(err.Get());
}

[[noreturn]] inline void ThrowErrQuiet(const CErrInfo &err) { ThrowErrQuietAs<std::runtime_error>(err); }

// Runs a body of work under the two guarding handlers: a runtime error is
// wrapped with this level's record and thrown again as the same kind, any
// other exception becomes a runtime error with strUnknown as detail.
// fnContext appends the level's context. fnThrow(err, pCause) raises the
// record like pCause (ThrowErr's writing, or ThrowErrQuiet's silence).
template <class Body, class Context, class Thrower>
auto GuardErrWith(Thrower fnThrow, const char *szClass, const char *szMethod, const char *szDetail,
                  const char *szUnknown, Context fnContext, Body fnBody) -> decltype(fnBody())
{
    try {
        return fnBody();
    } catch (const std::runtime_error &e) {
        CErrInfo err(szClass, szMethod, szDetail);
        fnContext(err);
        err.SetException(e);
        fnThrow(err, &e);
    } catch (...) {
        CErrInfo err(szClass, szMethod, szUnknown);
        fnContext(err);
        fnThrow(err, nullptr);
    }
    throw std::logic_error("unreachable"); // fnThrow never returns
}

template <class Body, class Context>
auto GuardErr(const char *szClass, const char *szMethod, const char *szDetail, const char *szUnknown,
              Context fnContext, Body fnBody) -> decltype(fnBody())
{
    auto fnThrow = [](const CErrInfo &err, const std::exception *pCause) {
        const std::string strText = err.Get();
        std::cerr << strText << std::endl;
        ThrowLike(pCause, strText);
    };
    return GuardErrWith(fnThrow, szClass, szMethod, szDetail, szUnknown, fnContext, fnBody);
}

template <class Body>
auto GuardErr(const char *szClass, const char *szMethod, const char *szDetail, const char *szUnknown, Body fnBody)
    -> decltype(fnBody())
{
    return GuardErr(szClass, szMethod, szDetail, szUnknown, [](CErrInfo &) {}, fnBody);
}

// The same guard for libraries that only throw and never write.
template <class Body>
auto GuardErrQuiet(const char *szClass, const char *szMethod, const char *szDetail, const char *szUnknown,
                   Body fnBody) -> decltype(fnBody())
{
    auto fnThrow = [](const CErrInfo &err, const std::exception *pCause) { ThrowLike(pCause, err.Get()); };
    return GuardErrWith(fnThrow, szClass, szMethod, szDetail, szUnknown, [](CErrInfo &) {}, fnBody);
}

} // namespace proteomics_sdk

#endif
