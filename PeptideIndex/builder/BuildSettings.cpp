/*
 * Puts a builder's settings into words and numbers for the index's settings file. Describe fills a
 * CIndexSettings key by key from the struct's fields, which must be set beforehand, and small
 * helpers fix the form of masses, flags and cleave ways so that equal settings give equal text.
 * The residue masses are not among the fields: they are read from the amino-acid table during the
 * call.
 */
#include <peptideindex/builder/BuildSettings.h>

#include <cstdio>

#include <peptideindex/chemistry/PepCalcFunc.h>

namespace PeptideIndex {

namespace {

// szFormat must take exactly one double. Text beyond 63 characters is cut off, not written past
// the buffer.
std::string Format(const char *szFormat, double lf)
{
    char sz[64];
    std::snprintf(sz, sizeof sz, szFormat, lf);
    return sz;
}

std::string YesNo(bool b) { return b ? "yes" : "no"; }

// "A:71.03711 B:114.53494 ...": the masses the peptides were weighed with,
// so two tables that weigh alike compare equal whatever their file.
std::string AAMasses(const std::string &strAAPath, bool bMono)
{
    CPepCalcFunc calc = strAAPath.empty() ? CPepCalcFunc() : CPepCalcFunc(strAAPath);
    // Asks for every letter from A to Z, residue or not, so the line has the same 26 entries in
    // the same order for any table and can be compared as text.
    std::string str;
    for (char c = 'A'; c <= 'Z'; ++c)
        str += (c == 'A' ? "" : " ") + std::string(1, c) + ":" + Format("%.5f", calc.GetfAAMass(c, bMono));
    return str;
}

} // namespace

const char *CleaveWayName(CleaveWay eWay)
{
    switch (eWay) {
    case CleaveWay::Specific:
        return "specific";
    case CleaveWay::Semi:
        return "semi-specific";
    case CleaveWay::Non:
        return "non-specific";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "specific";
}

std::string DatabaseFileName(const ProteinIndex::CRandomReader &store)
{
    const std::string &strPath = store.GetDBPath();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept: "db.fasta" stays as it is, and "/work/db.fasta" gives "db.fasta" too.
    return strPath.substr(strPath.find_last_of('/') + 1);
}

CIndexSettings CBuildSettings::Describe() const
{
    CIndexSettings st;
    st.Set(CIndexSettings::DATABASE_FILE, strDatabaseFile);
    st.Set(CIndexSettings::CLEAVE_WAY, CleaveWayName(eWay));
    st.Set(CIndexSettings::ENZYME, enzyme.m_strName);
    st.Set(CIndexSettings::ENZYME_CLEAVE, enzyme.m_strCleave);
    st.Set(CIndexSettings::ENZYME_NO_CLEAVE, enzyme.m_strNotCleave);
    st.Set(CIndexSettings::ENZYME_SENSE, enzyme.m_bNTerm ? "N-terminal" : "C-terminal");
    st.Set(CIndexSettings::MISSED_CLEAVAGES, std::to_string(tMissed));
    st.Set(CIndexSettings::MIN_LENGTH, std::to_string(tMinLen));
    st.Set(CIndexSettings::MAX_LENGTH, std::to_string(tMaxLen));
    st.Set(CIndexSettings::MIN_MASS, Format("%.5f", lfMinMass));
    st.Set(CIndexSettings::MAX_MASS, Format("%.5f", lfMaxMass));
    st.Set(CIndexSettings::MASSES, bMono ? "monoisotopic" : "average");
    st.Set(CIndexSettings::MET_CLIPPING, YesNo(bMetRemoval));
    st.Set(CIndexSettings::PROTEIN_LISTS, YesNo(bProteinLists));
    st.Set(CIndexSettings::SKIP_WEIGHTLESS, YesNo(bSkipWeightless));
    st.Set(CIndexSettings::AA_TABLE, strAAPath.empty() ? "built-in" : strAAPath);
    // Loads the table anew, so the file at strAAPath must still hold the masses the peptides were
    // weighed with.
    st.Set(CIndexSettings::AA_MASSES, AAMasses(strAAPath, bMono));
    st.Set(CIndexSettings::VERSION, SUITE_VERSION);
    return st;
}

} // namespace PeptideIndex
