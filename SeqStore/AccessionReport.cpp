/*
 * Walks the proteins once in number order, counting empty accessions apart and looking up the
 * others in a hash table of those already met, so a repeat is matched against its earliest holder.
 */
#include <peptideindex/SeqStore/AccessionReport.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace ProteinIndex {

CAccessionReport CheckAccessions(const CRandomReader &reader)
{
    CAccessionReport report;
    const size_t tNum = reader.GetProteinNum();
    // Open addressing on protein numbers (+1, 0 is free), at most half full;
    // accessions are compared only when their hashes agree.
    size_t tSlots = 16;
    // Doubling keeps the size a power of two, which the masks below need to wrap a probe; 9
    // proteins give 32 slots.
    while (tSlots < 2 * tNum)
        tSlots *= 2;
    std::vector<uint32_t> vtSlot(tSlots, 0);
    std::vector<uint64_t> vtHash(tNum);
    const std::hash<std::string_view> fnHash;
    for (size_t i = 0; i < tNum; ++i) {
        const std::string strAC = reader.GetProteinAC(i);
        if (strAC.empty()) {
            if (report.tEmpty++ == 0)
                report.tFirstEmpty = i;
            continue;
        }
        vtHash[i] = fnHash(strAC);
        size_t tSlot = vtHash[i] & (tSlots - 1);
        // Ends because free slots remain even after the last protein.
        for (;; tSlot = (tSlot + 1) & (tSlots - 1)) {
            if (vtSlot[tSlot] == 0) {
                vtSlot[tSlot] = static_cast<uint32_t>(i + 1);
                break;
            }
            const size_t j = vtSlot[tSlot] - 1;
            if (vtHash[j] == vtHash[i] && reader.GetProteinAC(j) == strAC) {
                // A repeat takes no slot: three equal accessions add two here.
                if (report.tRepeated++ == 0)
                    report.strFirstRepeated = strAC;
                break;
            }
        }
    }
    return report;
}

} // namespace ProteinIndex
