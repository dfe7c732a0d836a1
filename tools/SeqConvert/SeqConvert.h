#ifndef SEQCONVERT_SEQCONVERT_H
#define SEQCONVERT_SEQCONVERT_H

#include <cstddef>
#include <string>

#include "ConvertOptions.h"

// Converts one protein database to FASTA through the plug-in factories,
// optionally with decoys. Failures are thrown as std::exception.
class CSeqConvert {
public:
    explicit CSeqConvert(const CConvertOptions &options) : m_options(options) {}

    // Returns the number of entries written. A partly written OUT is removed
    // on failure.
    std::size_t Run();

private:
    ProDataBaseType _DetectFormat() const;
    std::size_t _Convert(ProDataBaseType eFrom);

    const CConvertOptions &m_options;
};

#endif
