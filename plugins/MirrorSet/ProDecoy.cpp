/*
 * Builds a reversed decoy record inside GuardPlugin, with a callback that adds both records' texts
 * to the error info.
 */
#include <peptideindex/plugins/MirrorSet/ProDecoy.h>

#include <algorithm>

#include <peptideindex/plugins/MirrorSet/DecoyContext.h>
#include <peptideindex/plugins/common/PluginException.h>

namespace proteomics_sdk {

void CProDecoy::Run(CProtein &InPro, CProtein &OutPro)
{
    GuardPlugin(
        "CProDecoy", "Run",
        [&](CErrInfo &err) { AppendDecoyContext(err, InPro, OutPro); },
        [&] {
            OutPro.m_strAC = "REVERSE_" + InPro.m_strAC;
            OutPro.m_strDE = InPro.m_strDE;
            // Because InPro itself changes, a second Run on it would give back the original order.
            std::reverse(InPro.m_strSQ.begin(), InPro.m_strSQ.end());
            OutPro.m_strSQ = InPro.m_strSQ;
        });
}

} // namespace proteomics_sdk
