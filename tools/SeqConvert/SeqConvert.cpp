/*
 * Runs one conversion from the input file to a FASTA file. Run chooses the file to read, unpacking
 * a gzip input first, has its format judged from the first line and hands over to _Convert, which
 * takes proteins one at a time from a loader, checks them and passes them to a saver, with a decoy
 * generator between if asked for. Run must set m_strSource before the other two methods use it.
 * Messages name IN even when the decompressed copy is being read.
 */
#include <peptideindex/tools/SeqConvert/SeqConvert.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <peptideindex/tools/common/Gunzip.h>
#include <peptideindex/plugins/MirrorSet/MirrorSetFactory.h>
#include <peptideindex/plugins/common/PluginException.h>
#include <peptideindex/common/PrintableText.h>
#include <peptideindex/plugins/SeqLoader/SeqLoaderFactory.h>
#include <peptideindex/plugins/SeqSaver/SeqSaverFactory.h>
#include <peptideindex/tools/common/SequenceChecks.h>
#include <peptideindex/tools/common/TempFile.h>

using proteomics_sdk::CMirrorSet;
using proteomics_sdk::CMirrorSetFactory;
using proteomics_sdk::CProtein;
using proteomics_sdk::CSeqLoader;
using proteomics_sdk::CSeqLoaderFactory;
using proteomics_sdk::CSeqSaver;
using proteomics_sdk::CSeqSaverFactory;

namespace {

// Value returned by _DetectFormat for a file without any content.
constexpr ProDataBaseType eNoEntries = ProDB_Reserved;

const char *FormatName(ProDataBaseType e) { return e == ProDB_Dat ? "DAT" : "FASTA"; }

} // namespace

ProDataBaseType CSeqConvert::_DetectFormat() const
{
    std::ifstream in(m_strSource);
    if (!in)
        throw std::runtime_error("cannot open " + m_options.m_strIn);
    std::string strFirst;
    // Fails only when there is nothing to read at all. A file that starts with an empty line gets
    // past this and is refused at the end.
    if (!std::getline(in, strFirst))
        return eNoEntries;
    if (!strFirst.empty() && strFirst[0] == '>')
        return ProDB_Fasta;
    if (strFirst.rfind("ID   ", 0) == 0)
        return ProDB_Dat;
    // The cut to 60 bytes keeps the message short for a binary file, whose first "line" may be
    // very long.
    throw std::runtime_error(m_options.m_strIn + " is neither a FASTA nor a DAT file (first line: \"" +
                             proteomics_sdk::PrintableText(strFirst.substr(0, 60)) + "\")");
}

std::size_t CSeqConvert::Run()
{
    // On Linux a folder can be opened as a stream but yields no line, so _DetectFormat would take
    // it for an empty database.
    if (std::filesystem::is_directory(m_options.m_strIn))
        throw std::runtime_error("cannot open " + m_options.m_strIn + ": it is a folder");
    // Declared outside the gzip branch so that the object lives until _Convert has finished
    // reading from its path.
    suitetools::CTempFile plain(suitetools::TempBeside(m_options.m_strOut, "gunzip"));
    m_strSource = m_options.m_strIn;
    if (suitetools::IsGzipFile(m_options.m_strIn)) {
        suitetools::Gunzip(m_options.m_strIn, plain.Path());
        m_strSource = plain.Path();
    }
    const ProDataBaseType eFound = _DetectFormat();
    // --from does not override the detection, it has to agree with it. An empty file agrees with
    // either format.
    if (m_options.m_eFrom && eFound != eNoEntries && eFound != *m_options.m_eFrom)
        throw std::runtime_error(m_options.m_strIn + " is not a " + FormatName(*m_options.m_eFrom) +
                                 " file; it looks like " + FormatName(eFound));
    try {
        // Failures before this point leave an OUT from an earlier run as it was; from here on a
        // failure removes it.
        return _Convert(m_options.m_eFrom.value_or(eFound));
    } catch (...) {
        // With an error code a failed removal does not throw, so the caller still gets the
        // original exception.
        std::error_code ec;
        std::filesystem::remove(m_options.m_strOut, ec);
        throw;
    }
}

std::size_t CSeqConvert::_Convert(ProDataBaseType eFrom)
{
    // Opened before the test for an empty input, so that OUT is created even when there is nothing
    // to write.
    std::unique_ptr<CSeqSaver> pSaver(CSeqSaverFactory().GetSeqSaver(ProDB_Fasta));
    if (!pSaver || !pSaver->Open(m_options.m_strOut))
        throw std::runtime_error("cannot create " + m_options.m_strOut);
    if (eFrom == eNoEntries)
        return 0; // an empty database converts to an empty one

    std::unique_ptr<CSeqLoader> pLoader(CSeqLoaderFactory().GetSeqLoader(eFrom));
    if (!pLoader || !pLoader->Open(m_strSource))
        throw std::runtime_error("cannot open " + m_options.m_strIn);
    std::unique_ptr<CMirrorSet> pMirror;
    if (m_options.m_eDecoy) {
        pMirror.reset(CMirrorSetFactory().GetProMirrorSet(*m_options.m_eDecoy));
        if (!pMirror)
            throw std::runtime_error("no decoy generator for this kind");
        pMirror->Prepare();
        // Seeding comes after Prepare, so that nothing Prepare does to the state of rand can
        // displace the user's seed.
        if (m_options.m_nSeed)
            std::srand(*m_options.m_nSeed);
    }
    const bool bWriteTargets = !pMirror || m_options.m_bTargetsAndDecoys;

    std::size_t tWritten = 0;
    // Counts targets and decoys alike: three proteins with --targets-and-decoys give 6.
    auto fnWrite = [&](const CProtein &pro) {
        if (!pSaver->WriteProteinToTargetFile(pro))
            throw std::runtime_error("cannot write to " + m_options.m_strOut);
        ++tWritten;
    };
    // A live count on a terminal, for large databases; nothing elsewhere.
    const bool bLive = isatty(STDOUT_FILENO) != 0;
    auto tLastShown = std::chrono::steady_clock::now();
    auto fnShow = [&](bool bLast) {
        const auto now = std::chrono::steady_clock::now();
        if (!bLive || (!bLast && now - tLastShown < std::chrono::milliseconds(200)))
            return;
        tLastShown = now;
        // Goes back to the line start and clears it, so that the new count replaces the old one.
        std::printf("\r\033[Kconverting %s: %zu entries written%s", m_options.m_strIn.c_str(), tWritten,
                    bLast ? "\n" : "");
        std::fflush(stdout);
    };
    while (!pLoader->IsEnd()) {
        // Looks at the clock only at multiples of 1024. Writing in pairs still meets them, as the
        // count then stays even.
        if ((tWritten & 1023) == 0)
            fnShow(false);
        CProtein pro;
        try {
            pro = pLoader->ReadNextProtein();
        } catch (const proteomics_sdk::CPluginException &e) {
            throw std::runtime_error(m_options.m_strIn + ": " + proteomics_sdk::PluginFailureMessage(e.what()));
        }
        if (eFrom == ProDB_Dat) {
            if (pro.m_strAC.empty())
                continue; // end of the file, or a blank line between entries
            // An entry without a sequence further up the file goes on to CheckSequence, which
            // refuses it if its ID line declares a length.
            if (pro.m_strSQ.empty() && pLoader->IsEnd())
                throw std::runtime_error("the last entry of " + m_options.m_strIn + " (" +
                                         proteomics_sdk::PrintableText(pro.m_strAC) + ") ends before its sequence");
            suitetools::CheckDatHeader(pro, m_options.m_strIn);
        }
        // Comes before both writes, so a refused protein reaches OUT neither as target nor as
        // decoy.
        suitetools::CheckSequence(pro, eFrom == ProDB_Dat, m_options.m_strIn);
        if (bWriteTargets)
            fnWrite(pro);
        if (pMirror) {
            // The reversing generator turns its input round, so it gets a copy.
            CProtein target = pro;
            CProtein decoy;
            pMirror->Run(target, decoy);
            // Reversed decoys already carry their REVERSE_ prefix when they come from the
            // generator.
            if (*m_options.m_eDecoy == Decoy_Shuffle)
                decoy.m_strAC = "SHUFFLE_" + decoy.m_strAC; // tell decoys from their targets
            fnWrite(decoy);
        }
    }
    pLoader->Close();
    pSaver->Close();
    // The closing newline lets the summary printed by main start on a line of its own.
    if (tWritten > 1024)
        fnShow(true);
    return tWritten;
}
