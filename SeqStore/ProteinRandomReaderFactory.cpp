/*
 * Turns every listed reader type into a new CMemoryRandomReader and throws for a value that
 * matches none of them.
 */
#include <peptideindex/SeqStore/ProteinRandomReaderFactory.h>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/SeqStore/MemoryRandomReader.h>

namespace ProteinIndex {

CRandomReader *CProteinRandomReaderFactory::GetRandomSQReader(ProteinRandomReaderType eType) const
{
    switch (eType) {
    case Protein_Random_Default:
    case Protein_Random_Index_Disk:
    case Protein_Random_Index_Memory:
    case Protein_Random_Index_Map:
        return new CMemoryRandomReader();
    }
    // The switch has no default, so only a value matching no case gets here; its number goes into
    // the error.
    proteomics_sdk::CErrInfo err("CProteinRandomReaderFactory", "GetRandomSQReader", "Unknown reader type!");
    err.Append(proteomics_sdk::ErrNum("eType = ", eType));
    proteomics_sdk::ThrowErr(err);
}

} // namespace ProteinIndex
