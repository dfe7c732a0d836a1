#ifndef PEPTIDEINDEX_AATABLELOADER_H
#define PEPTIDEINDEX_AATABLELOADER_H

// Internal to CPepCalcFunc: reading an aa.ini into a table.

#include <peptideindex/chemistry/AATableReport.h>
#include <peptideindex/common/MapAAMass.h>

#include <string>

namespace PeptideIndex {

// The built-in table with the aa.ini at strPath applied, and what was found
// on the way. Fails like COptionTool when the file cannot be opened.
proteomics_sdk::CMapAAMass LoadAATable(const std::string &strPath, CAATableReport &report);

} // namespace PeptideIndex

#endif
