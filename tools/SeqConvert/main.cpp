// SeqConvert: converts a FASTA or DAT protein database to FASTA, optionally with decoys.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <peptideindex/tools/SeqConvert/ConvertOptions.h>
#include <peptideindex/tools/SeqConvert/SeqConvert.h>
#include <peptideindex/tools/common/ToolInfo.h>

int main(int argc, char **argv)
{
    // Must outlive the converter, which keeps only a reference to it.
    CConvertOptions options;
    // Skips argv[0], the program name, as Parse would count it as IN.
    switch (options.Parse(std::vector<std::string>(argv + 1, argv + argc))) {
    case CConvertOptions::ParseResult::Help:
        std::cout << CConvertOptions::Usage();
        return 0;
    case CConvertOptions::ParseResult::Version:
        suitetools::PrintVersion("SeqConvert");
        return 0;
    case CConvertOptions::ParseResult::UsageError:
        // The usage text goes to the error stream here but to standard output for --help, so a
        // faulty call leaves standard output empty.
        std::cerr << "SeqConvert: " << options.m_strError << "\n\n" << CConvertOptions::Usage();
        return 2;
    case CConvertOptions::ParseResult::Run:
        break;
    }
    try {
        // The count is complete before anything is printed, so a failed run prints no summary.
        const std::size_t tWritten = CSeqConvert(options).Run();
        std::cout << "SeqConvert: " << tWritten << " entries written to " << options.m_strOut << std::endl;
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "SeqConvert: " << e.what() << std::endl;
        return 1;
    }
}
