#ifndef SEQCONVERT_SEQCONVERT_H
#define SEQCONVERT_SEQCONVERT_H

#include <cstddef>
#include <string>

#include <peptideindex/tools/SeqConvert/ConvertOptions.h>

// Converts one protein database to FASTA through the plug-in factories,
// optionally with decoys. A gzip-compressed input is read through a
// decompressed copy beside OUT. Failures are thrown as std::exception, with
// a message for a person.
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
    std::string m_strSource; // the file read: IN, or its decompressed copy
};

#endif
