#include "ProDecoy.h"

#include <algorithm>

#include "PluginException.h"

namespace proteomics_sdk {

void CProDecoy::Run(CProtein &InPro, CProtein &OutPro)
{
    GuardPlugin(
        "CProDecoy", "Run",
        [&](CErrInfo &err) {
            err.Append("OutPro.m_strAC: " + OutPro.m_strAC);
            err.Append("OutPro.m_strDE: " + OutPro.m_strDE);
            err.Append("InPro.m_strSQ: " + InPro.m_strSQ);
            err.Append("OutPro.m_strSQ: " + OutPro.m_strSQ);
        },
        [&] {
            OutPro.m_strAC = "REVERSE_" + InPro.m_strAC;
            OutPro.m_strDE = InPro.m_strDE;
            std::reverse(InPro.m_strSQ.begin(), InPro.m_strSQ.end());
            OutPro.m_strSQ = InPro.m_strSQ;
        });
}

} // namespace proteomics_sdk
