/*
 * Fills a lookup from one-letter codes to CAA records as the object is constructed. The
 * constructor walks a static table, and CAA's own constructor derives the truncated integer masses
 * from the widened doubles. Each object holds its own map, so changing a mass in one leaves others
 * alone; after such a change, call UpdateIntMass on the entry to keep its integer masses in step.
 */
#ifndef PROTEOMICS_SDK_MAPAAMASS_H
#define PROTEOMICS_SDK_MAPAAMASS_H

#include <peptideindex/common/AA.h>

#include <map>

namespace proteomics_sdk {

// Letter -> residue. The built-in contents cover exactly 'A' to 'Z'; masses are
// single-precision values widened to double, as stored files and indexes expect.
class CMapAAMass {
public:
    CMapAAMass()
    {
        // Keep the masses float: Asp's 115.02694f widens to slightly less, giving integer mass
        // 11502693, where a double literal could give 11502694.
        struct Row {
            char c;
            const char *szShort;
            const char *szName;
            float fMono;
            float fAvrg;
        };
        static const Row rows[] = {
            {'A', "Ala", "Alanine", 71.03711f, 71.0788f},
            {'B', "_", "Avg.Asn_and_Asp", 114.53494f, 114.5962f},
            {'C', "Cys", "Cysteine", 103.00919f, 103.1388f},
            {'D', "Asp", "Aspartic", 115.02694f, 115.0886f},
            {'E', "Glu", "Glutamic", 129.04259f, 129.1155f},
            {'F', "Phe", "Phenylalanine", 147.0684f, 147.1766f},
            {'G', "Gly", "Glycine", 57.02146f, 57.0519f},
            {'H', "His", "Histidine", 137.05891f, 137.1411f},
            {'I', "Ile", "Isoleucine", 113.08406f, 113.1594f},
            {'J', "_", "_", 0.0f, 0.0f},
            {'K', "Lys", "Lysine", 128.09496f, 128.1741f},
            {'L', "Leu", "Leucine", 113.08406f, 113.1594f},
            {'M', "Met", "Methionine", 131.0405f, 131.1926f},
            {'N', "Asn", "Asparagine", 114.04293f, 114.1038f},
            {'O', "_", "Ornithine", 114.07931f, 114.1472f},
            {'P', "Pro", "Proline", 97.05276f, 97.1167f},
            {'Q', "Gln", "Glutamine", 128.05858f, 128.1307f},
            {'R', "Arg", "Arginine", 156.1011f, 156.1875f},
            {'S', "Ser", "Serine", 87.03203f, 87.0782f},
            {'T', "Thr", "Threonine", 101.04768f, 101.1051f},
            {'U', "_", "_", 0.0f, 0.0f},
            {'V', "Val", "Valine", 99.06841f, 99.1326f},
            {'W', "Trp", "Tryptophan", 186.07932f, 186.2132f},
            {'X', "_", "Leu_or_Ile", 113.08406f, 113.1594f},
            {'Y', "Tyr", "Tyrosine", 163.06332f, 163.176f},
            {'Z', "_", "Avg.Gln_and_Glu", 128.55058f, 128.6231f},
        };
        // Rows list mono before average, but CAA takes average first; swapping them would still
        // compile.
        for (const Row &r : rows)
            m_mapAAMass[r.c] = CAA(r.c, r.szShort, r.szName, static_cast<double>(r.fAvrg), static_cast<double>(r.fMono));
    }

    // Indexing an absent letter with operator[] inserts a default CAA, which is alanine at
    // 71.03711, not a zero mass.
    std::map<char, CAA> m_mapAAMass;
};

} // namespace proteomics_sdk

#endif
