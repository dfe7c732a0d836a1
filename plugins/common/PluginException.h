#ifndef PROTEOMICS_SDK_PLUGINEXCEPTION_H
#define PROTEOMICS_SDK_PLUGINEXCEPTION_H

#include <exception>
#include <string>
#include <utility>

#include <peptideindex/common/ErrInfo.h>

namespace proteomics_sdk {

// What the plug-ins throw. Deliberately not a std::runtime_error: callers
// catch std::exception and read what().
class CPluginException : public std::exception {
public:
    explicit CPluginException(std::string strText) : m_strText(std::move(strText)) {}
    const char *what() const noexcept override { return m_strText.c_str(); }

private:
    std::string m_strText;
};

// Runs fnBody; any exception leaves as a CPluginException whose text is the
// caught message (if any), this level's "at" line and the context lines that
// fnContext appends. Nothing is written to any stream.
template <class Context, class Body>
auto GuardPlugin(const char *szClass, const char *szMethod, Context fnContext, Body fnBody) -> decltype(fnBody())
{
    try {
        return fnBody();
    } catch (const std::exception &e) {
        CErrInfo err(szClass, szMethod, "");
        fnContext(err);
        throw CPluginException(err.Get(e));
    } catch (...) {
        CErrInfo err(szClass, szMethod, "");
        fnContext(err);
        throw CPluginException(err.Get());
    }
}

template <class Body>
auto GuardPlugin(const char *szClass, const char *szMethod, Body fnBody) -> decltype(fnBody())
{
    return GuardPlugin(szClass, szMethod, [](CErrInfo &) {}, fnBody);
}

// What a person needs of a plug-in failure: its innermost message, without
// the "at" lines and their context (the whole text when it has none).
inline std::string PluginFailureMessage(const std::string &strWhat)
{
    const std::size_t tAt = strWhat.find("\t  at ");
    return tAt == 0 || tAt == std::string::npos ? strWhat : strWhat.substr(0, tAt);
}

} // namespace proteomics_sdk

#endif
