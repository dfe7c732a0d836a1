/*
 * Weighs sequences and digests single proteins in memory, without an index. Both entry points
 * uppercase the sequence and check every letter against one shared built-in table before any
 * calculation, so lower-case input is accepted and an unknown letter is named by position. Digest
 * then validates the enzyme and the limits, lets the simulator collect records through a filter,
 * and converts those records to peptides with masses in daltons. Refused input leaves as
 * CUsageError.
 */
#include <peptideindex/python/PyChemistry.h>

#include <peptideindex/common/EnzymeTable.h>
#include <peptideindex/common/Failures.h>
#include <peptideindex/common/MassUnit.h>
#include <peptideindex/chemistry/PepCalcFunc.h>
#include <peptideindex/chemistry/PepFilter.h>
#include <peptideindex/digest/DigestSimulator.h>

#include <cctype>

namespace pyindex {

using proteomics_sdk::CUsageError;

namespace {

// Constructed on the first call and kept for the life of the process; C++ makes that first
// construction happen once even with several threads.
const PeptideIndex::CPepCalcFunc &BuiltInTable()
{
    static const PeptideIndex::CPepCalcFunc calc;
    return calc;
}

std::string Upper(const std::string &str)
{
    std::string strUp(str);
    // toupper is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast to unsigned char.
    for (char &c : strUp)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return strUp;
}

// Letters only, each a residue the table weighs.
void CheckResidues(const std::string &strSequence)
{
    if (strSequence.empty())
        throw CUsageError("an empty sequence cannot be weighed");
    for (size_t i = 0; i < strSequence.size(); ++i) {
        const char c = strSequence[i];
        // The range test comes first, so the table is asked only about A to Z; a mass of zero
        // marks a letter without a residue. Positions count from 1: "PEP1" fails with '1' at
        // position 4.
        if (c < 'A' || c > 'Z' || BuiltInTable().GetfAAMass(c, true) == 0.0)
            throw CUsageError("'" + std::string(1, strSequence[i]) + "' at position " + std::to_string(i + 1) +
                              " of the sequence is no residue of the amino-acid table");
    }
}

} // namespace

// Names match exactly, so "Semi" is refused.
ECleaveWay CleaveWayByName(const std::string &strName)
{
    if (strName == "specific")
        return ECleaveWay::Specific;
    if (strName == "semi")
        return ECleaveWay::Semi;
    if (strName == "non")
        return ECleaveWay::Non;
    throw CUsageError("cleave way must be specific, semi or non, not '" + strName + "'");
}

double ResidueMass(const std::string &strSequence, bool bAverage)
{
    const std::string strUp = Upper(strSequence);
    CheckResidues(strUp);
    double dfMass = 0;
    // The table's flag asks for monoisotopic masses, the opposite of bAverage.
    BuiltInTable().SumSQResiduesMass(dfMass, strUp, !bAverage);
    return dfMass;
}

std::vector<CDigestedPeptide> Digest(const std::string &strSequence, const CDigestOptions &opt)
{
    using namespace PeptideIndex;
    const std::string strUp = Upper(strSequence);
    CheckResidues(strUp);
    proteomics_sdk::CEnzyme enzyme;
    // The name must be known for every cleave way, even Non, which does not use the enzyme.
    if (!proteomics_sdk::FindEnzyme(opt.strEnzyme, enzyme)) {
        std::string strNames;
        for (const std::string &str : proteomics_sdk::EnzymeNames())
            strNames += (strNames.empty() ? "" : ", ") + str;
        throw CUsageError("unknown enzyme " + opt.strEnzyme + " (one of " + strNames + ")");
    }
    // The numbers in the message are plain text and have to follow CPepFilter's constants if those
    // change.
    if (opt.tMinLen < CPepFilter::MIN_PEP_LENGTH || opt.tMaxLen > CPepFilter::MAX_PEP_LENGTH ||
        opt.tMinLen > opt.tMaxLen)
        throw CUsageError("lengths must lie in 4..100 with min_len <= max_len");
    // The negated comparison also refuses NaN, which would pass the first two tests because every
    // ordered comparison with it is false.
    if (opt.dfMinMass < CPepFilter::MIN_PEP_MASS || opt.dfMaxMass > CPepFilter::MAX_PEP_MASS ||
        !(opt.dfMinMass <= opt.dfMaxMass))
        throw CUsageError("masses must lie in 400..10000 Da with min_mass <= max_mass");
    CPepFilter filter;
    filter.SetMaxMissedClvg(opt.tMissed);
    filter.SetMinPepLength(opt.tMinLen);
    filter.SetMaxPepLength(opt.tMaxLen);
    filter.SetMinPepMass(opt.dfMinMass);
    filter.SetMaxPepMass(opt.dfMaxMass);

    CDigestSimulator digester;
    const bool bMono = !opt.bAverage;
    std::vector<_PEP_INFO_EX_TAG> vRecords;
    switch (opt.eWay) {
    case ECleaveWay::Specific:
        digester.DigestPros2(strUp, enzyme, BuiltInTable(), bMono, opt.tMissed, &filter, vRecords, 0, 0, 0);
        break;
    case ECleaveWay::Semi:
        digester.SemiDigestPros1(strUp, enzyme, BuiltInTable(), bMono, opt.tMissed, &filter, vRecords, 0, 0, 0);
        break;
    case ECleaveWay::Non:
        digester.NoneEnzymeDigestPros1(strUp, BuiltInTable(), bMono, opt.tMissed, &filter, vRecords, 0, 0, 0);
        break;
    }
    std::vector<CDigestedPeptide> v;
    v.reserve(vRecords.size());
    for (const _PEP_INFO_EX_TAG &rec : vRecords) {
        CDigestedPeptide pep;
        // Positions count from 0 and the end is exclusive: tPos 10 with cLen 7 gives [10, 17).
        pep.tStart = rec.tPos;
        pep.tEnd = rec.tPos + rec.cLen;
        // Cut from the uppercase copy, so the peptide is in capitals whatever the caller's
        // spelling.
        pep.strSequence = strUp.substr(rec.tPos, rec.cLen);
        pep.tMissed = rec.cMiss;
        // Records hold the mass in units of 1/MASS_MULTIPLIER dalton; the cast keeps the division
        // in floating point.
        pep.dfMass = static_cast<double>(rec.tMass) / proteomics_sdk::MASS_MULTIPLIER;
        v.push_back(std::move(pep));
    }
    return v;
}

} // namespace pyindex
