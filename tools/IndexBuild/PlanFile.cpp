/*
 * Saves the plan of a split build as JSON and reads it back, checking it so that the jobs can use
 * its contents without testing them again. WritePlanFile and ReadPlanFile share one set of key
 * names, so a key changed in one must change in the other. The ranges are stored with both of
 * their bounds, and reading insists that neighbours meet exactly, which is what lets PlanBounds
 * flatten them into a single list.
 */
#include "PlanFile.h"
#include "JsonFile.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using nlohmann::json;

namespace {
const char *const PLAN_FORMAT = "peptideindex-plan";
const int PLAN_VERSION = 1;
} // namespace

std::string DefaultWorkDir(const std::string &strPlanPath)
{
    const std::string strExt = ".json";
    // "db.json" gives "db.parts" and "db.plan" gives "db.plan.parts". A path that is just ".json"
    // is not longer than the extension, so it keeps it and gives ".json.parts".
    const bool bJson = strPlanPath.size() > strExt.size() &&
                       strPlanPath.compare(strPlanPath.size() - strExt.size(), strExt.size(), strExt) == 0;
    return (bJson ? strPlanPath.substr(0, strPlanPath.size() - strExt.size()) : strPlanPath) + ".parts";
}

void WritePlanFile(const std::string &strPath, const CPlanFile &plan)
{
    json j;
    j["format"] = PLAN_FORMAT;
    j["version"] = PLAN_VERSION;
    j["id"] = plan.strId;
    j["arguments"] = plan.vstrArguments;
    j["cwd"] = plan.strCwd;
    // Parsed so that the settings nest as an object instead of one escaped string; ReadPlanFile
    // dumps them back to text, so spacing and key order may differ from what was given.
    j["settings"] = json::parse(plan.strSettingsJson);
    j["database"] = {{"argument", plan.strDatabaseArg},
                     {"path", plan.strDatabasePath},
                     {"size", plan.lDatabaseSize},
                     {"checksum", plan.strDatabaseChecksum}};
    j["meta"] = plan.strMeta;
    j["work_dir"] = plan.strWorkDir;
    j["ranges"] = json::array();
    for (const CPlanRange &r : plan.vRanges)
        j["ranges"].push_back(
            {{"k", r.k}, {"mass_lo", r.lfMassLo}, {"mass_hi", r.lfMassHi}, {"peptides", r.lPeptides}, {"bytes", r.lBytes}});
    j["limits"] = json::array();
    for (const PeptideIndex::CFormatLimit &l : plan.vLimits)
        j["limits"].push_back(
            {{"name", PeptideIndex::FormatLimitName(l.eLimit)}, {"figure", l.lFigure}, {"maximum", l.lMaximum}});
    std::string strText = j.dump(2);
    if (plan.bCounts) {
        // Last, and on one line: the rest stays readable.
        const json counts = {{"mass_bins", plan.vtMassBins},
                             {"record_bins", plan.vtRecordBins},
                             {"record_origin", plan.tRecordOrigin}};
        // The last brace closes the root object. Cutting it off lets one more member follow; the
        // comma is valid because the object already has members.
        strText.resize(strText.rfind('}'));
        strText += ",\n  \"counts\": " + counts.dump() + "\n}";
    }
    WriteJsonFile(strPath, strText + "\n");
}

CPlanFile ReadPlanFile(const std::string &strPath)
{
    CPlanFile plan;
    json j;
    try {
        j = ReadJsonFile(strPath, "plan");
    } catch (const std::runtime_error &e) {
        // Outside the second try, so that this message is not wrapped again by the handlers below.
        throw std::runtime_error(e.what() + std::string("; make it again with --plan"));
    }
    try {
        // Format first, then version, then the fields: another kind of JSON file is reported as
        // such and not as a damaged plan.
        if (j.at("format").get<std::string>() != PLAN_FORMAT)
            throw std::runtime_error("its format is not " + std::string(PLAN_FORMAT));
        if (j.at("version").get<int>() != PLAN_VERSION)
            throw std::runtime_error("it is of version " + j.at("version").dump() + ", this program reads version " +
                                     std::to_string(PLAN_VERSION));
        plan.strId = j.at("id").get<std::string>();
        plan.vstrArguments = j.at("arguments").get<std::vector<std::string>>();
        plan.strCwd = j.at("cwd").get<std::string>();
        plan.strSettingsJson = j.at("settings").dump();
        const json &db = j.at("database");
        plan.strDatabaseArg = db.at("argument").get<std::string>();
        plan.strDatabasePath = db.at("path").get<std::string>();
        plan.lDatabaseSize = db.at("size").get<uint64_t>();
        plan.strDatabaseChecksum = db.at("checksum").get<std::string>();
        plan.strMeta = j.at("meta").get<std::string>();
        plan.strWorkDir = j.at("work_dir").get<std::string>();
        for (const json &r : j.at("ranges")) {
            CPlanRange range;
            range.k = r.at("k").get<uint32_t>();
            range.lfMassLo = r.at("mass_lo").get<double>();
            range.lfMassHi = r.at("mass_hi").get<double>();
            range.lPeptides = r.at("peptides").get<uint64_t>();
            range.lBytes = r.at("bytes").get<uint64_t>();
            // Ranges 500 to 1000 and 1000 to 2000 pass as k 0 and 1; a second range starting at
            // 1000.5 is refused. The exact comparison of doubles works because the JSON library
            // prints them with enough digits to read back the same value.
            if (range.k != plan.vRanges.size() || range.lfMassHi <= range.lfMassLo ||
                (!plan.vRanges.empty() && plan.vRanges.back().lfMassHi != range.lfMassLo))
                throw std::runtime_error("its ranges are not numbered from 0 and adjacent");
            plan.vRanges.push_back(range);
        }
        if (j.contains("counts")) {
            const json &c = j.at("counts");
            plan.vtMassBins = c.at("mass_bins").get<std::vector<uint32_t>>();
            plan.vtRecordBins = c.at("record_bins").get<std::vector<uint32_t>>();
            plan.tRecordOrigin = c.at("record_origin").get<uint32_t>();
            plan.bCounts = true;
        }
        // RunRange subtracts 1 from the number of ranges in its message, so an empty list must not
        // get past here.
        if (plan.vRanges.empty() || plan.strWorkDir.empty() || plan.strCwd.empty())
            throw std::runtime_error("it has no ranges, work_dir or cwd");
    } catch (const json::exception &e) {
        // json::exception does not derive from std::runtime_error, so each needs its own handler;
        // the one below also adds the path to the errors thrown inside this try.
        throw std::runtime_error("the plan " + strPath + " is damaged (" + e.what() + "); make it again with --plan");
    } catch (const std::runtime_error &e) {
        throw std::runtime_error("the plan " + strPath + " cannot be used: " + e.what() + "; make it again with --plan");
    }
    return plan;
}

std::vector<double> PlanBounds(const CPlanFile &plan)
{
    std::vector<double> vdf;
    for (const CPlanRange &r : plan.vRanges) {
        // Only the first range adds its lower bound, so n ranges give n + 1 bounds: 500 to 1000
        // and 1000 to 2000 become 500, 1000, 2000.
        if (vdf.empty())
            vdf.push_back(r.lfMassLo);
        vdf.push_back(r.lfMassHi);
    }
    return vdf;
}
