#ifndef MODSEARCH_PROFORMA_H
#define MODSEARCH_PROFORMA_H

#include <string>

#include <peptideindex/modsearch/ModForm.h>
#include <peptideindex/modsearch/ModSet.h>

namespace ModSearch {

// A modified form in ProForma 2.0 notation, deltas as signed masses of the
// index's kind to 4 decimals: PEPTM[+15.9949]IDE, [+42.0106]-MEPTIDE,
// PEPTIDEK-[-0.9840]. Fixed modifications are written in place like
// variable ones.
class CProForma {
public:
    static std::string Format(const CModForm &form, const CModSet &set, bool bMono);
};

} // namespace ModSearch

#endif
