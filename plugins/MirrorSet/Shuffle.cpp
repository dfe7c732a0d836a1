#include <peptideindex/plugins/MirrorSet/Shuffle.h>

#include <cstdlib>
#include <vector>

#include <peptideindex/plugins/MirrorSet/DecoyContext.h>
#include <peptideindex/plugins/common/PluginException.h>

namespace proteomics_sdk {

void CShuffle::Run(CProtein &InPro, CProtein &OutPro)
{
    GuardPlugin(
        "CShuffle", "Run",
        [&](CErrInfo &err) { AppendDecoyContext(err, InPro, OutPro); },
        [&] {
            OutPro.m_strAC.clear();
            OutPro.m_strDE.clear();
            OutPro.m_strSQ.clear();
            std::vector<char> vPool(InPro.m_strSQ.begin(), InPro.m_strSQ.end());
            std::srand(static_cast<unsigned>(std::rand()));
            // Draw order fixed by rand(): the decoys of the family's other
            // programs come out the same for the same generator state.
            OutPro.m_strSQ.reserve(vPool.size());
            while (!vPool.empty()) {
                const std::size_t k = static_cast<std::size_t>(std::rand()) % vPool.size();
                OutPro.m_strSQ += vPool[k];
                vPool.erase(vPool.begin() + static_cast<std::ptrdiff_t>(k));
            }
            OutPro.m_strAC = InPro.m_strAC;
            OutPro.m_strDE = InPro.m_strDE;
        });
}

} // namespace proteomics_sdk
