/*
 * Turns the text of one modification into its deltas, site and residue mask, or throws a usage
 * error that quotes the text. Parse cuts the text from the right: first the limit after ':', then
 * the sites after '@', and what is left is looked up in the table of names or read as a number.
 * ParseSites handles typed sites and the table's default ones alike, so both obey the same rules.
 */
#include <peptideindex/modsearch/Modification.h>

#include <peptideindex/common/Failures.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ModSearch {

namespace {

struct CNamed {
    const char *szName;
    double lfMono, lfAvrg; // Unimod's deltas
    const char *szSite;    // default site, in the text form
};

const CNamed kNamed[] = {
    {"Oxidation", 15.994915, 15.9994, "M"},
    {"Phospho", 79.966331, 79.9799, "STY"},
    {"Carbamidomethyl", 57.021464, 57.0513, "C"},
    {"Acetyl", 42.010565, 42.0367, "["},
    {"Deamidated", 0.984016, 0.9848, "NQ"},
    {"Gln->pyro-Glu", -17.026549, -17.0305, "^Q"},
};

// Deltas of a modification beyond this are taken for a typing error.
constexpr double MAX_DELTA = 5000.0;

// Never returns, so the checks that call it need no else branch: the code after each one may rely
// on the condition having held.
[[noreturn]] void Refuse(const std::string &strText, const std::string &strWhy)
{
    throw proteomics_sdk::CUsageError("bad modification '" + strText + "': " + strWhy + "; expected " +
                                      CModification::Form());
}

bool EqualNoCase(const std::string &a, const char *b)
{
    if (a.size() != std::strlen(b))
        return false;
    // The casts matter: tolower is undefined for a negative char, which a non-ASCII byte can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Only the first character can be a terminus mark; from there on each must be a letter. "^Q" gives
// PeptideN with residue Q and mask bit 16, while "[" alone leaves the residues empty, which
// AllowsResidue takes as any residue. Lower case is raised and repeats are dropped, so "sst"
// becomes "ST" with bits 18 and 19.
void ParseSites(const std::string &strText, const std::string &strSites, CModification &mod)
{
    if (strSites.empty())
        Refuse(strText, "no site after '@'");
    size_t i = 0;
    switch (strSites[0]) {
    case '^': mod.m_eSite = EModSite::PeptideN; ++i; break;
    case '$': mod.m_eSite = EModSite::PeptideC; ++i; break;
    case '[': mod.m_eSite = EModSite::ProteinN; ++i; break;
    case ']': mod.m_eSite = EModSite::ProteinC; ++i; break;
    default: mod.m_eSite = EModSite::Residue;
    }
    mod.m_strResidues.clear();
    mod.m_tResidueMask = 0;
    for (; i < strSites.size(); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(strSites[i])));
        if (c < 'A' || c > 'Z')
            Refuse(strText, std::string("'") + strSites[i] + "' is neither a residue letter nor a terminus at the start");
        if (mod.m_strResidues.find(c) == std::string::npos)
            mod.m_strResidues += c;
        mod.m_tResidueMask |= 1u << (c - 'A');
    }
    if (mod.m_eSite == EModSite::Residue && mod.m_strResidues.empty())
        Refuse(strText, "no residue given");
}

} // namespace

const char *CModification::Form()
{
    return "DELTA@SITES or NAME[@SITES] with an optional :N (at most N per peptide), SITES being residues "
           "(e.g. 79.966331@STY), or ^ (peptide N-terminus), $ (peptide C-terminus), [ (protein N-terminus), "
           "] (protein C-terminus) optionally followed by residues (e.g. -17.026549@^Q)";
}

std::string CModification::NamedList()
{
    std::string str;
    char buf[160];
    for (const CNamed &n : kNamed) {
        std::snprintf(buf, sizeof buf, "  %-16s %+11.6f mono %+9.4f average  @%s\n", n.szName, n.lfMono, n.lfAvrg,
                      n.szSite);
        str += buf;
    }
    return str;
}

// For "phospho@ST:2" the limit becomes 2, the head is "phospho" and the sites are "ST"; m_strName
// gets the table's spelling "Phospho" while m_strText keeps the text as typed.
CModification CModification::Parse(const std::string &strText, EModKind eKind)
{
    CModification mod;
    mod.m_strText = strText;
    mod.m_eKind = eKind;
    std::string strRest = strText;
    // ":N" ends the text; '@' cannot hold a colon, so the last one is the limit.
    const size_t tColon = strRest.rfind(':');
    if (tColon != std::string::npos) {
        const std::string strMax = strRest.substr(tColon + 1);
        char *pEnd = nullptr;
        errno = 0;
        const long l = std::strtol(strMax.c_str(), &pEnd, 10);
        // The empty text needs its own test, since strtol would read it as 0 with nothing left
        // over; *pEnd catches "2x" and errno a number too big for long.
        if (strMax.empty() || *pEnd || errno || l < 0 || l > 100)
            Refuse(strText, "the limit after ':' must be a whole number from 0 to 100");
        if (eKind == EModKind::Fixed)
            Refuse(strText, "a fixed modification sits on every site it may; it takes no limit");
        mod.m_nMax = static_cast<int>(l);
        strRest.resize(tColon);
    }
    const size_t tAt = strRest.find('@');
    const std::string strHead = strRest.substr(0, tAt);
    if (strHead.empty())
        Refuse(strText, "no delta or name");
    const CNamed *pNamed = nullptr;
    for (const CNamed &n : kNamed)
        if (EqualNoCase(strHead, n.szName))
            pNamed = &n;
    if (pNamed) {
        mod.m_strName = pNamed->szName;
        mod.m_lfMono = pNamed->lfMono;
        mod.m_lfAvrg = pNamed->lfAvrg;
        // Typed sites replace the default ones entirely. "Phospho@" does not fall back to STY: its
        // site text is empty and ParseSites refuses it.
        ParseSites(strText, tAt == std::string::npos ? std::string(pNamed->szSite) : strRest.substr(tAt + 1), mod);
    } else {
        char *pEnd = nullptr;
        errno = 0;
        const double lf = std::strtod(strHead.c_str(), &pEnd);
        if (*pEnd || errno)
            Refuse(strText, "'" + strHead + "' is neither a number nor a known name (" + [] {
                std::string s;
                for (const CNamed &n : kNamed)
                    s += std::string(s.empty() ? "" : ", ") + n.szName;
                return s;
            }() + ")");
        // Written as a negated range so that NaN, which strtod accepts as text and which fails
        // every comparison, is refused along with infinities.
        if (!(lf >= -MAX_DELTA && lf <= MAX_DELTA) || lf == 0)
            Refuse(strText, "the delta must be a non-zero number of daltons from -5000 to 5000");
        if (tAt == std::string::npos)
            Refuse(strText, "a delta needs its sites after '@'");
        mod.m_lfMono = mod.m_lfAvrg = lf;
        ParseSites(strText, strRest.substr(tAt + 1), mod);
    }
    // Tested last because the site is known only after ParseSites, which may have taken it from
    // the table: a fixed "Carbamidomethyl" ends here through its default C.
    if (eKind == EModKind::Fixed && mod.m_eSite == EModSite::Residue)
        Refuse(strText, "a fixed residue modification belongs in the index's amino-acid table (IndexBuild --aa); "
                        "fixed modifications given here sit on a terminus");
    return mod;
}

} // namespace ModSearch
