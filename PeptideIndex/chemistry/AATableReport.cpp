#include <peptideindex/chemistry/AATableReport.h>

namespace PeptideIndex {

namespace {

// An entry value with published residue masses for the letters the built-in
// table leaves weightless; a placeholder for any other letter.
std::string SuggestedValue(char cAA)
{
    switch (cAA) {
    case 'U':
        return "Sec Selenocysteine 150.95364 150.0379 0";
    case 'J':
        return "Xle Leu_or_Ile 113.08406 113.1594 0";
    default:
        return "_ Name MONO AVERAGE 0";
    }
}

} // namespace

std::string CAATableReport::HowToWeigh(const std::string &strLetters) const
{
    std::string strChange, strAdd;
    long long llNext = llTotal;
    for (char c : strLetters) {
        auto it = mapEntryLine.find(c);
        if (it != mapEntryLine.end()) {
            // The entry keeps its key (which may be longer than the letter).
            const std::string &strOld = it->second.second;
            strChange += (strChange.empty() ? "change line " : "; line ") + std::to_string(it->second.first) + " (" +
                         strOld + ") to " + strOld.substr(0, strOld.find('=')) + "=" + SuggestedValue(c);
        } else {
            strAdd += (strAdd.empty() ? "add the lines " : ", ") + std::string("name") + std::to_string(++llNext) +
                      "=" + c + " and " + c + "=" + SuggestedValue(c);
        }
    }
    if (!strAdd.empty())
        strAdd += " and set total=" + std::to_string(llNext);
    return strChange + (strChange.empty() || strAdd.empty() ? "" : "; ") + strAdd;
}

} // namespace PeptideIndex
