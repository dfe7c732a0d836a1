/*
 * Converts a database to FASTA through WriteFastaFrom, and on destruction deletes the result
 * unless Keep was called or the file was there before.
 */
#include <peptideindex/tools/IndexBuild/WrittenFasta.h>

#include <cstdio>
#include <unistd.h>

#include <peptideindex/tools/IndexBuild/DatabaseInput.h>

CWrittenFasta::~CWrittenFasta()
{
    if (!m_bKept && !m_strCreated.empty())
        std::remove(m_strCreated.c_str());
}

std::size_t CWrittenFasta::Write(const std::string &strInput, const std::string &strFasta)
{
    // Asked before writing, because afterwards the file exists either way.
    const bool bExisted = access(strFasta.c_str(), F_OK) == 0;
    const std::size_t tProteins = WriteFastaFrom(strInput, strFasta);
    if (!bExisted)
        m_strCreated = strFasta;
    return tProteins;
}
