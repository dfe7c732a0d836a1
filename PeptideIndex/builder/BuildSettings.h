#ifndef PEPTIDEINDEX_BUILDSETTINGS_H
#define PEPTIDEINDEX_BUILDSETTINGS_H

#include <cstdint>
#include <string>

#include <peptideindex/builder/BuildModes.h>
#include <peptideindex/common/Enzyme.h>
#include <peptideindex/format/IndexSettings.h>
#include <peptideindex/SeqStore/RandomReader.h>

namespace PeptideIndex {

// What a builder knows of its own settings when it writes the index; both
// builders describe themselves through it, so the settings file has one form.
struct CBuildSettings {
    proteomics_sdk::CEnzyme enzyme;
    CleaveWay eWay = CleaveWay::Specific;
    uint32_t tMissed = 0;
    uint32_t tMinLen = 0, tMaxLen = 0; // inclusive, as indexed
    double lfMinMass = 0, lfMaxMass = 0;
    bool bMono = true;
    bool bMetRemoval = true; // peptides of proteins without their initiator methionine
    bool bProteinLists = true;
    bool bSkipWeightless = false; // peptides holding a residue that weighs 0 left out
    std::string strAAPath;       // empty: the built-in table
    std::string strDatabaseFile; // the database file's name in the work folder

    // The settings file's lines. Reads the amino-acid table at strAAPath.
    CIndexSettings Describe() const;
};

const char *CleaveWayName(CleaveWay eWay);

// The name of the file a store read, without its folder.
std::string DatabaseFileName(const ProteinIndex::CRandomReader &store);

} // namespace PeptideIndex

#endif
