#ifndef SEQSTORE_ACCESSIONREPORT_H
#define SEQSTORE_ACCESSIONREPORT_H

#include <cstddef>
#include <string>

#include <peptideindex/SeqStore/RandomReader.h>

namespace ProteinIndex {

// Accessions a database's builder should warn about: proteins without one
// (a blank right after '>'), and proteins repeating an earlier one's, whose
// peptides then name two proteins alike.
struct CAccessionReport {
    size_t tEmpty = 0;
    size_t tFirstEmpty = 0; // protein number of the first without one
    size_t tRepeated = 0;   // proteins whose accession an earlier protein has
    std::string strFirstRepeated;
};

// One look at each protein's accession (nothing per residue), on demand: a
// reader opening the database does not pay for it.
CAccessionReport CheckAccessions(const CRandomReader &reader);

} // namespace ProteinIndex

#endif
