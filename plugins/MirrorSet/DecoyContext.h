#ifndef PLUGINS_MIRRORSET_DECOYCONTEXT_H
#define PLUGINS_MIRRORSET_DECOYCONTEXT_H

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/plugins/common/Protein.h>

namespace proteomics_sdk {

// Context lines of a failed decoy run: the output record and both sequences.
inline void AppendDecoyContext(CErrInfo &err, const CProtein &InPro, const CProtein &OutPro)
{
    err.Append("OutPro.m_strAC: " + OutPro.m_strAC);
    err.Append("OutPro.m_strDE: " + OutPro.m_strDE);
    err.Append("InPro.m_strSQ: " + InPro.m_strSQ);
    err.Append("OutPro.m_strSQ: " + OutPro.m_strSQ);
}

} // namespace proteomics_sdk

#endif
