/*
 * Turns the argument list into option fields in one pass from left to right, then checks the
 * combination it has collected. Parse writes straight into the members as it goes, so after any
 * result but Run they may hold only part of the command line. The first fault found ends the
 * parsing with its text in m_strError.
 */
#include <peptideindex/tools/SeqConvert/ConvertOptions.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace {

// Leaves nSeed untouched on failure.
bool ParseSeed(const std::string &strValue, unsigned &nSeed)
{
    // Digits only, because strtoull itself would skip leading blanks and accept a sign: "-3" would
    // wrap to a huge value instead of failing.
    if (strValue.empty() || strValue.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long n = std::strtoull(strValue.c_str(), nullptr, 10);
    // errno catches numbers beyond 64 bits. The second test catches those that fit there but not
    // in 32 bits, such as 99999999999, which the cast below would cut down silently.
    if (errno != 0 || n > 0xFFFFFFFFull)
        return false;
    nSeed = static_cast<unsigned>(n);
    return true;
}

} // namespace

std::string CConvertOptions::Usage()
{
    return "Usage: SeqConvert IN OUT [--from fasta|dat] [--decoy reverse|shuffle] [--targets-and-decoys] [--seed N]\n"
           "\n"
           "Reads the protein database IN (FASTA or Swiss-Prot DAT) and writes its entries to OUT as FASTA.\n"
           "\n"
           "  --from fasta|dat       format of IN (default: recognised from its first line)\n"
           "  --decoy reverse|shuffle write decoy proteins instead of the targets: reversed sequences\n"
           "                         with accession REVERSE_<AC>, or shuffled ones with SHUFFLE_<AC>\n"
           "  --targets-and-decoys   with --decoy: write each target followed by its decoy\n"
           "  --seed N               seed of the shuffling generator (default 1), for other decoy sets\n"
           "  --help, --version      show this text, or the version\n"
           "\n"
           "Exit status: 0 on success, 1 on a failure (its text on the error stream), 2 on a usage error.\n";
}

CConvertOptions::ParseResult CConvertOptions::Parse(const std::vector<std::string> &vArgs)
{
    std::vector<std::string> vPositional;
    for (std::size_t i = 0; i < vArgs.size(); ++i) {
        const std::string &strArg = vArgs[i];
        // Takes effect when the loop reaches it, so a fault further left wins. After an option
        // that needs a value, "--help" is taken as that value.
        if (strArg == "--help" || strArg == "-h")
            return ParseResult::Help;
        if (strArg == "--version")
            return ParseResult::Version;
        const bool bTakesValue = strArg == "--from" || strArg == "--decoy" || strArg == "--seed";
        // This one test lets the branches below read vArgs[++i] without checking the range again.
        if (bTakesValue && i + 1 >= vArgs.size()) {
            m_strError = strArg + " needs a value";
            return ParseResult::UsageError;
        }
        if (strArg == "--from") {
            const std::string &strValue = vArgs[++i];
            if (strValue == "fasta")
                m_eFrom = ProDB_Fasta;
            else if (strValue == "dat")
                m_eFrom = ProDB_Dat;
            else {
                m_strError = "unknown format for --from: " + strValue;
                return ParseResult::UsageError;
            }
        } else if (strArg == "--decoy") {
            const std::string &strValue = vArgs[++i];
            if (strValue == "reverse")
                m_eDecoy = Decoy_Reverse;
            else if (strValue == "shuffle")
                m_eDecoy = Decoy_Shuffle;
            else {
                m_strError = "unknown kind for --decoy: " + strValue;
                return ParseResult::UsageError;
            }
        } else if (strArg == "--seed") {
            unsigned nSeed = 0;
            if (!ParseSeed(vArgs[++i], nSeed)) {
                // The call above has already advanced i, so vArgs[i] is the refused value and not
                // "--seed".
                m_strError = "--seed needs a whole number from 0 to 4294967295, not " + vArgs[i];
                return ParseResult::UsageError;
            }
            m_nSeed = nSeed;
        } else if (strArg == "--targets-and-decoys") {
            m_bTargetsAndDecoys = true;
        } else if (strArg.size() > 1 && strArg[0] == '-') {
            m_strError = "unknown option " + strArg;
            return ParseResult::UsageError;
        } else {
            // A lone "-" also lands here as a file name, since an option needs at least two
            // characters.
            vPositional.push_back(strArg);
        }
    }
    // Tested before the general count so that the message can name the first surplus argument.
    if (vPositional.size() > 2) {
        m_strError = "unexpected argument " + vPositional[2] + " (expected IN and OUT)";
        return ParseResult::UsageError;
    }
    if (vPositional.size() != 2) {
        m_strError = "expected IN and OUT";
        return ParseResult::UsageError;
    }
    m_strIn = vPositional[0];
    m_strOut = vPositional[1];
    if (m_bTargetsAndDecoys && !m_eDecoy) {
        m_strError = "--targets-and-decoys needs --decoy";
        return ParseResult::UsageError;
    }
    // A seed that changes nothing would let a user believe in another decoy set.
    if (m_nSeed && m_eDecoy != Decoy_Shuffle) {
        // Both tests ask whether the option was given: "--seed 0" counts as a seed, and an unset
        // m_eDecoy compares unequal to Decoy_Shuffle.
        m_strError = "--seed only applies to --decoy shuffle";
        return ParseResult::UsageError;
    }
    std::error_code ec;
    // equivalent also finds one file under two spellings or through a link. With ec it returns
    // false instead of throwing when OUT does not exist yet. The two must differ because
    // CSeqConvert::Run removes OUT on failure, which would delete the input.
    if (m_strIn == m_strOut || std::filesystem::equivalent(m_strIn, m_strOut, ec)) {
        m_strError = "IN and OUT are the same file";
        return ParseResult::UsageError;
    }
    return ParseResult::Run;
}
