/*
 * Turns parsed arguments into a build plan in two passes: resolving copies and derives values,
 * then validating tests them against each other and the disk. Database and enzyme names come first
 * because the file-name length check needs both, and the cleave way is stored before the flow is
 * chosen from it. Unusable input ends in a CUsageError carrying the text for the user. The disk is
 * read but not written here, so a refused command line leaves no files behind.
 */
#include <peptideindex/tools/IndexBuild/BuildPlan.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/tools/IndexBuild/ModeNames.h>
#include <peptideindex/tools/common/ToolInfo.h>

#include <cstring>
#include <sys/stat.h>

using PeptideIndex::BuildFlow;
using PeptideIndex::CleaveWay;
using proteomics_sdk::CUsageError;

namespace {

// stat follows symbolic links, so a link to a regular file passes; a directory or a path that
// cannot be examined gives false.
bool IsRegularFile(const std::string &strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWith(const std::string &s, const char *szSuffix)
{
    size_t n = std::strlen(szSuffix);
    // The strict ">" leaves a file called just ".fasta" unmatched, so stripping a suffix cannot
    // produce an empty name.
    return s.size() > n && s.compare(s.size() - n, n, szSuffix) == 0;
}

// The database file, its folder and the name the index takes from it.
void ResolveDatabase(const CBuildArgs &args, CBuildPlan &plan)
{
    if (args.vstrPositional.size() != 1)
        throw CUsageError(args.vstrPositional.empty() ? "no DATABASE given" : "exactly one DATABASE expected");
    plan.strDatabase = args.vstrPositional[0];
    if (!IsRegularFile(plan.strDatabase))
        throw CUsageError("cannot find the database file " + plan.strDatabase);
    size_t tSlash = plan.strDatabase.find_last_of('/');
    // "/data/db.fasta" gives "/data/", and a bare "db.fasta" gives "./", so a file name can be
    // appended directly in both cases.
    plan.strWorkDir = tSlash == std::string::npos ? "./" : plan.strDatabase.substr(0, tSlash + 1);
    std::string strFile = tSlash == std::string::npos ? plan.strDatabase : plan.strDatabase.substr(tSlash + 1);
    plan.strDBName = strFile;
    for (const char *szExt : {".fasta", ".fa"})
        if (EndsWith(strFile, szExt)) {
            plan.strDBName = strFile.substr(0, strFile.size() - std::strlen(szExt));
            // One suffix at most is removed: "a.fa.fasta" becomes "a.fa". The match is
            // case-sensitive, so "DB.FASTA" keeps its whole name.
            break;
        }
    plan.eKind = DetectDatabaseKind(plan.strDatabase);
    if (plan.eKind != DatabaseKind::Fasta) {
        // Replaces the name found by the loop above; the FASTA written from this input then takes
        // the same stem, in the same folder.
        plan.strDBName = DatabaseStem(strFile);
        plan.strFasta = plan.strWorkDir + plan.strDBName + ".fasta";
        if (IsRegularFile(plan.strWorkDir + plan.strDBName))
            throw CUsageError("a file named " + plan.strDBName + " beside " + strFile +
                              " would be read instead of the FASTA written from it; rename one of them");
    }
    // The protein store tries the bare name first; keep the full name when a
    // different file already has the bare one.
    if (plan.eKind == DatabaseKind::Fasta && plan.strDBName != strFile &&
        IsRegularFile(plan.strWorkDir + plan.strDBName))
        plan.strDBName = strFile;
    if (!args.strIndexName.empty()) {
        // Another index of the same database: its own name, and a link under
        // that name to the database, so the index still finds its proteins.
        plan.strIndexName = args.strIndexName;
        // Built before the name is extended below, or the suffix would appear twice. With database
        // name "human" and --name "x", the alias is "human.x.fasta" and the index name "human.x".
        plan.strAlias = plan.strDBName + "." + args.strIndexName + ".fasta";
        plan.strDBName += "." + args.strIndexName;
    }
    // Checked last, so the test covers the --name part too. The folder is not part of this name
    // and may hold other characters.
    if (!IsSafeName(plan.strDBName))
        throw CUsageError("database name '" + plan.strDBName +
                          "' may only contain letters, digits, '_', '-' and '.'; rename the file");
}

// A built-in enzyme by name, or the custom one the options describe.
void ResolveEnzyme(const CBuildArgs &args, CBuildPlan &plan)
{
    if (args.bCustom) {
        if (!args.strEnzymeName.empty())
            throw CUsageError("--enzyme cannot be combined with a custom enzyme (--cleave ...)");
        if (args.strCleave.empty() || args.strCustomName.empty())
            throw CUsageError("a custom enzyme needs --cleave RESIDUES and --enzyme-name NAME");
        plan.enzyme = proteomics_sdk::CEnzyme(args.strCustomName, args.strCleave, args.strNoCleave, args.bNTerm);
    } else if (!args.strEnzymeName.empty() && !proteomics_sdk::FindEnzyme(args.strEnzymeName, plan.enzyme)) {
        // Without --enzyme the lookup is skipped and the plan keeps its default enzyme; a
        // successful lookup has already filled plan.enzyme.
        throw CUsageError("unknown enzyme " + args.strEnzymeName + " (see --help)");
    }
    // An empty name and one made of dots alone both give npos here; IsSafeName allows dots, so
    // this needs its own test.
    if (plan.enzyme.m_strName.find_first_not_of('.') == std::string::npos)
        throw CUsageError("enzyme name '" + plan.enzyme.m_strName + "' needs a letter or digit");
    if (!IsSafeName(plan.enzyme.m_strName))
        throw CUsageError("enzyme name '" + plan.enzyme.m_strName +
                          "' may only contain letters, digits, '_', '-' and '.'");
}

// The flow given, or the one the cleave way needs; an unknown name is the validation's to refuse.
void ResolveFlow(const CBuildArgs &args, CBuildPlan &plan)
{
    // The flow keeps its default here; ValidateBuildPlan returns for peptide-only plans before it
    // looks at that value.
    if (args.bPeptideOnly)
        return;
    if (args.strFlow.empty()) {
        plan.eFlow = plan.eWay == CleaveWay::Non ? BuildFlow::Tag : BuildFlow::Sequence;
        if (plan.eWay == CleaveWay::Non)
            plan.vstrNotes.push_back("non-specific digestion needs the tag flow: using --flow tag");
    } else {
        // Sequence is a placeholder for an unknown name, so that resolving can finish without
        // throwing.
        plan.eFlow = BuildFlowByName(args.strFlow).value_or(BuildFlow::Sequence);
    }
}

// Refused here rather than when the first file is created, after the counting pass.
void CheckNameLengths(const CBuildPlan &plan)
{
    // The longest name an index file gets, while it is written: DB.ENZYME.average.255.mass2pep.idx.part.
    const size_t tLongest = plan.strDBName.size() + 1 + plan.enzyme.m_strName.size() +
                            std::strlen(".average.255.mass2pep.idx.part");
    const size_t NAME_MAX_BYTES = 255;
    // The fixed ending has 30 characters, so database and enzyme names may total 224: 224 + 1 + 30
    // = 255 still passes. The folder is not counted, as the limit applies to a single file name.
    if (tLongest > NAME_MAX_BYTES)
        throw CUsageError("the index's file names (" + plan.strDBName + "." + plan.enzyme.m_strName +
                          ".*) would be longer than " + std::to_string(NAME_MAX_BYTES) +
                          " characters; choose a shorter --enzyme-name or --name, or rename the database");
}

} // namespace

CBuildPlan ResolveBuildPlan(const CBuildArgs &args)
{
    CBuildPlan plan;
    ResolveDatabase(args, plan);
    ResolveEnzyme(args, plan);
    CheckNameLengths(plan);
    // Must precede ResolveFlow, which would otherwise see the default Specific and pick the
    // sequence flow for non-specific digestion.
    plan.eWay = args.eWay;
    plan.tMissed = args.tMissed;
    plan.tMinLen = args.tMinLen;
    plan.tMaxLen = args.tMaxLen;
    plan.lfMinMass = args.lfMinMass;
    plan.lfMaxMass = args.lfMaxMass;
    plan.bMono = args.bMono;
    plan.tMemoryMiB = args.tMemoryMiB;
    plan.strAAPath = args.strAAPath.empty() ? suitetools::DefaultAAPath() : args.strAAPath;
    plan.bSkipWeightless = args.bSkipWeightless;
    plan.bPeptideOnly = args.bPeptideOnly;
    plan.tDump = args.tDump;
    plan.bQuiet = args.bQuiet;
    plan.bVerbose = args.bVerbose;
    plan.bMass2Pep = args.bMass2Pep;
    plan.tThreads = args.tThreads;
    ResolveFlow(args, plan);
    return plan;
}

void ValidateBuildPlan(const CBuildArgs &args, const CBuildPlan &plan)
{
    // Equal bounds are accepted, so a window may cover a single length or mass.
    if (plan.lfMinMass > plan.lfMaxMass || plan.tMinLen > plan.tMaxLen)
        throw CUsageError("the minimum of a window exceeds its maximum");
    if (!IsRegularFile(plan.strAAPath))
        throw CUsageError("cannot find the amino-acid table " + plan.strAAPath);
    if (plan.bPeptideOnly) {
        // An untouched --missed passes whatever its default, and so does an explicit 3. A flow is
        // refused even if its name is valid, since this mode does not use one.
        if (!plan.bMono || plan.eWay != CleaveWay::Specific || (args.bMissedSet && plan.tMissed != 3) ||
            !args.strFlow.empty())
            throw CUsageError("--peptide-only builds specific, monoisotopic peptides with up to 3 missed cleavages; "
                              "drop --average, --cleave-way, --missed and --flow");
        return;
    }
    // Looks at the typed name, because the plan already holds Sequence in place of an unknown one.
    // Testing it before the combination below gives a misspelt flow its own message.
    if (!args.strFlow.empty() && !BuildFlowByName(args.strFlow))
        throw CUsageError("invalid value for --flow: " + args.strFlow);
    if (!PeptideIndex::IsBuildable({plan.eWay, plan.eFlow}))
        throw CUsageError("non-specific digestion is only built by the tag flow (--flow tag)");
}

CBuildPlan MakeBuildPlan(const CBuildArgs &args)
{
    CBuildPlan plan = ResolveBuildPlan(args);
    // The arguments go along because the plan no longer shows which options were typed, such as
    // --missed or --flow.
    ValidateBuildPlan(args, plan);
    return plan;
}
