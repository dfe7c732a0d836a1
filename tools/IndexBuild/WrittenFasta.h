#ifndef TOOLS_WRITTENFASTA_H
#define TOOLS_WRITTENFASTA_H

#include <cstddef>
#include <string>

// The FASTA file a build writes from a compressed or DAT database. Unless the
// build keeps it, it is removed again when this goes out of scope, but only
// if this run created it: a failed build leaves the folder as it found it.
class CWrittenFasta {
public:
    CWrittenFasta() = default;
    CWrittenFasta(const CWrittenFasta &) = delete;
    CWrittenFasta &operator=(const CWrittenFasta &) = delete;
    ~CWrittenFasta();

    // WriteFastaFrom; returns the number of proteins.
    std::size_t Write(const std::string &strInput, const std::string &strFasta);
    // The build succeeded: the index refers to the file.
    void Keep() { m_bKept = true; }

private:
    std::string m_strCreated; // empty unless this run created the file
    bool m_bKept = false;
};

#endif
