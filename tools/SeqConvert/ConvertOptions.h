#ifndef SEQCONVERT_CONVERTOPTIONS_H
#define SEQCONVERT_CONVERTOPTIONS_H

#include <optional>
#include <string>
#include <vector>

#include <peptideindex/plugins/common/ProteinTypes.h>

// Command line of SeqConvert.
class CConvertOptions {
public:
    enum class ParseResult { Run, Help, Version, UsageError };

    // On UsageError, m_strError says why.
    ParseResult Parse(const std::vector<std::string> &vArgs);
    static std::string Usage();

    std::string m_strIn;
    std::string m_strOut;
    std::optional<ProDataBaseType> m_eFrom; // unset: taken from the file's first line
    std::optional<ProMirrorSetType> m_eDecoy;
    bool m_bTargetsAndDecoys = false;
    std::optional<unsigned> m_nSeed;
    std::string m_strError;
};

#endif
