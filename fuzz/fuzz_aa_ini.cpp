// The aa.ini loader on a fuzzed file, then weighing with the table it built.
#include "FuzzSupport.h"
#include <peptideindex/chemistry/PepCalcFunc.h>

#include <stdexcept>

// A std::runtime_error counts as a proper refusal of the file; any other exception escapes and
// stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t tSize)
{
    const std::string strPath = fuzz::CScratch::Dir() + "aa.ini";
    fuzz::WriteFile(strPath, pData, tSize);
    PeptideIndex::CPepCalcFunc calc;
    try {
        // The path must be set before SetMapAA loads from it.
        calc.SetAAPath(strPath);
        calc.SetMapAA();
        double lfMass = 0.0, alfTable[256];
        uint32_t tMass = 0;
        // All 26 letters occur, so each letter's loaded mass is used.
        calc.CalcPepMHMass(lfMass, "ACDEFGHIKLMNPQRSTVWYBJOUXZ", true);
        calc.CalcPepMHMass(tMass, "PEPTIDEK", false);
        calc.FillByteMassTable(alfTable, true);
        calc.GetAAReport();
    } catch (const std::runtime_error &) {
    }
    return 0;
}
