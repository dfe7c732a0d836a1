#ifndef TOOLS_MODENAMES_H
#define TOOLS_MODENAMES_H

// The builder's modes as the command line and the summary name them, and as
// the builder's specified calls take them (numbers, converted only there).

#include <peptideindex/builder/BuildModes.h>

#include <cstdint>
#include <optional>
#include <string>

// "specific", "semi", "non".
std::optional<PeptideIndex::CleaveWay> CleaveWayByName(const std::string &strName);
// "sequence", "tag", "one-by-one".
std::optional<PeptideIndex::BuildFlow> BuildFlowByName(const std::string &strName);

// As the summary shows them: "semi-specific", "tag".
const char *CleaveWayTitle(PeptideIndex::CleaveWay eWay);
const char *BuildFlowName(PeptideIndex::BuildFlow eFlow);

// CPeptide2ProDatCreater::SetCleaveWay and WritePepMassIndexs take these.
uint32_t CleaveWayNumber(PeptideIndex::CleaveWay eWay);
int BuildFlowNumber(PeptideIndex::BuildFlow eFlow);

#endif
