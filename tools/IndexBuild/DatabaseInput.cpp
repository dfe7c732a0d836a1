/*
 * Tells what kind of database file a user gave by its first bytes and turns a gzip-compressed or
 * DAT one into a plain FASTA file. WriteFastaFrom runs the whole path: it unpacks gzip into one
 * temporary file, looks at the unpacked content again, and then either converts DAT entries or
 * takes the FASTA text as it is. The result goes into a second temporary file, which is compared
 * with an existing target or renamed into place. Failures leave as std::runtime_error with text a
 * person can read. A separate check on the loaded proteins warns about missing and repeated
 * accessions.
 */
#include <peptideindex/tools/IndexBuild/DatabaseInput.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include <peptideindex/SeqStore/AccessionReport.h>
#include <peptideindex/tools/common/Gunzip.h>
#include <peptideindex/plugins/common/PluginException.h>
#include <peptideindex/plugins/SeqLoader/SeqLoaderFactory.h>
#include <peptideindex/plugins/SeqSaver/SeqSaverFactory.h>
#include <peptideindex/tools/common/SequenceChecks.h>
#include <peptideindex/tools/common/TempFile.h>

using suitetools::CTempFile;
using suitetools::TempBeside;

namespace {

bool EndsWith(const std::string &str, const std::string &strEnd)
{
    // The length test comes first because the subtraction is unsigned: with a shorter str it would
    // wrap round to a huge position and compare would throw.
    return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

// Converts the DAT file strDat into the FASTA file strOut.
size_t DatToFasta(const std::string &strDat, const std::string &strShownName, const std::string &strOut)
{
    std::unique_ptr<proteomics_sdk::CSeqLoader> pLoader(proteomics_sdk::CSeqLoaderFactory().GetSeqLoader(ProDB_Dat));
    std::unique_ptr<proteomics_sdk::CSeqSaver> pSaver(proteomics_sdk::CSeqSaverFactory().GetSeqSaver(ProDB_Fasta));
    if (!pLoader || !pLoader->Open(strDat))
        throw std::runtime_error("cannot open " + strShownName);
    if (!pSaver || !pSaver->Open(strOut))
        throw std::runtime_error("cannot write " + strOut);
    size_t tWritten = 0;
    try {
        while (!pLoader->IsEnd()) {
            proteomics_sdk::CProtein pro = pLoader->ReadNextProtein();
            if (pro.m_strAC.empty())
                continue; // end of the file, or a blank line between entries
            // An accession without a sequence at the end of the input means a file cut off in its
            // last entry. An empty sequence further up is left to CheckSequence.
            if (pro.m_strSQ.empty() && pLoader->IsEnd())
                throw std::runtime_error("the last entry of " + strShownName + " (" +
                                         proteomics_sdk::PrintableText(pro.m_strAC) + ") ends before its sequence");
            suitetools::CheckDatHeader(pro, strShownName);
            suitetools::CheckSequence(pro, true, strShownName);
            if (!pSaver->WriteProteinToTargetFile(pro))
                throw std::runtime_error("cannot write " + strOut);
            ++tWritten;
        }
    } catch (const std::runtime_error &) {
        // These already carry a finished message. Other exceptions hold a plug-in's own text, so
        // the handler below puts the file name before it and rewords it.
        throw;
    } catch (const std::exception &e) {
        throw std::runtime_error(strShownName + ": " + proteomics_sdk::PluginFailureMessage(e.what()));
    }
    pLoader->Close();
    pSaver->Close();
    return tWritten;
}

size_t CountFastaEntries(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::string strLine;
    size_t t = 0;
    // Counts header lines only, so the number is that of the entries, with or without a sequence.
    // A file that cannot be opened counts as 0.
    while (std::getline(in, strLine))
        t += !strLine.empty() && strLine[0] == '>';
    return t;
}

bool SameContent(const std::string &strA, const std::string &strB)
{
    std::ifstream a(strA, std::ios::binary), b(strB, std::ios::binary);
    if (!a || !b)
        return false;
    // Compared in blocks of 65536 bytes. Files of different lengths part at the first block where
    // one read returns fewer bytes. Two equal files of exactly 65536 bytes need a second round, in
    // which both reads return 0 bytes and both streams fail, which gives true.
    std::vector<char> va(1 << 16), vb(1 << 16);
    for (;;) {
        a.read(va.data(), std::streamsize(va.size()));
        b.read(vb.data(), std::streamsize(vb.size()));
        if (a.gcount() != b.gcount() || std::memcmp(va.data(), vb.data(), size_t(a.gcount())) != 0)
            return false;
        if (!a || !b)
            return !a && !b;
    }
}

} // namespace

DatabaseKind DetectDatabaseKind(const std::string &strPath)
{
    if (suitetools::IsGzipFile(strPath))
        return DatabaseKind::Gzip;
    std::ifstream in(strPath, std::ios::binary);
    char ac[5] = {};
    in.read(ac, 5);
    // A file shorter than five bytes fails the count and is taken as FASTA. A compressed DAT file
    // is reported as Gzip, so its content must be looked at again once unpacked.
    if (in.gcount() == 5 && std::memcmp(ac, "ID   ", 5) == 0)
        return DatabaseKind::Dat;
    return DatabaseKind::Fasta;
}

std::string DatabaseStem(const std::string &strFile)
{
    // "human.fasta.gz" becomes "human.fasta" and then "human". One extension at most is taken
    // after ".gz", so "human.dat.fa" gives "human.dat". The case of the letters counts:
    // "human.FASTA" stays whole.
    std::string str = EndsWith(strFile, ".gz") ? strFile.substr(0, strFile.size() - 3) : strFile;
    for (const char *szExt : {".fasta", ".fa", ".dat"})
        if (EndsWith(str, szExt))
            return str.substr(0, str.size() - std::strlen(szExt));
    return str;
}

size_t WriteFastaFrom(const std::string &strInput, const std::string &strFasta)
{
    std::error_code ec;
    // Input and target can be one file when a compressed or DAT database is named like a FASTA
    // file. For a gzip file "db.fasta" the advice is "db.fasta.gz", for a DAT file "db.dat". The
    // error code overload gives false when the target does not exist yet, which is the normal
    // case.
    if (std::filesystem::equivalent(strInput, strFasta, ec)) {
        // The only copy of the database: say what it is, never to remove it.
        const bool bGzip = DetectDatabaseKind(strInput) == DatabaseKind::Gzip;
        const std::string strRename = bGzip ? strInput + ".gz" : DatabaseStem(strInput) + ".dat";
        throw std::runtime_error(strInput + " is " + (bGzip ? "gzip-compressed" : "a Swiss-Prot DAT file") +
                                 ", not a FASTA file, though named like one; rename it to " + strRename +
                                 " and run IndexBuild on that (it then writes " + strInput + " from it)");
    }
    CTempFile plain(TempBeside(strFasta, "gunzip"));
    std::string strSource = strInput;
    if (DetectDatabaseKind(strInput) == DatabaseKind::Gzip) {
        suitetools::Gunzip(strInput, plain.Path());
        strSource = plain.Path();
    }
    CTempFile fasta(TempBeside(strFasta, "part"));
    size_t tProteins = 0;
    if (DetectDatabaseKind(strSource) == DatabaseKind::Dat) {
        tProteins = DatToFasta(strSource, strInput, fasta.Path());
    } else {
        // strSource must be the unpacked temporary file here. Given an input that is neither gzip
        // nor DAT, this would move the user's own file, so RunIndexBuild calls only for kinds
        // other than Fasta.
        if (std::rename(strSource.c_str(), fasta.Path().c_str()) != 0)
            throw std::runtime_error("cannot write " + fasta.Path() + ": " + std::strerror(errno));
        tProteins = CountFastaEntries(fasta.Path());
    }
    if (access(strFasta.c_str(), F_OK) == 0) {
        // Compared in full, not by date or size, so a repeated run on the same input succeeds
        // without touching the file.
        if (SameContent(strFasta, fasta.Path()))
            return tProteins; // written by an earlier build from the same input
        throw std::runtime_error(strFasta + " exists and holds other proteins than " + strInput +
                                 "; to index " + strInput + ", move " + strFasta + " aside or rename " + strInput +
                                 "; to index " + strFasta + ", run IndexBuild on it");
    }
    if (std::rename(fasta.Path().c_str(), strFasta.c_str()) != 0)
        throw std::runtime_error("cannot write " + strFasta + ": " + std::strerror(errno));
    // Only after the rename has succeeded; each earlier exit leaves the temporary file to its
    // owner object.
    fasta.Keep();
    return tProteins;
}

void WarnAboutAccessions(const ProteinIndex::CRandomReader *pReader, std::FILE *fpOut)
{
    if (!pReader)
        return;
    const ProteinIndex::CAccessionReport report = ProteinIndex::CheckAccessions(*pReader);
    // tFirstEmpty counts from 0 and the message from 1, so an empty accession in the first entry
    // is shown as protein 1.
    if (report.tEmpty)
        std::fprintf(fpOut,
                     "IndexBuild: %zu protein%s no accession (first: protein %zu; a blank right after '>' in its "
                     "header?); peptides list %s without a name\n",
                     report.tEmpty, report.tEmpty == 1 ? " has" : "s have", report.tFirstEmpty + 1,
                     report.tEmpty == 1 ? "it" : "them");
    if (report.tRepeated)
        std::fprintf(fpOut,
                     "IndexBuild: %zu protein%s an accession with an earlier one (first: %s); their peptides list "
                     "both\n",
                     report.tRepeated, report.tRepeated == 1 ? " shares" : "s share",
                     proteomics_sdk::PrintableText(report.strFirstRepeated).c_str());
}
