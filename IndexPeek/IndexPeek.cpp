// IndexPeek: answers a query file against a peptide index, writing the
// peptides of a mass window to a text file.
#include <ace/OS_main.h>

#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <peptideindex/common/ErrInfo.h>
#include <peptideindex/tools/common/LibraryErrors.h>
#include <peptideindex/tools/common/StreamRedirect.h>
#include <peptideindex/IndexPeek/QueryError.h>
#include <peptideindex/IndexPeek/QueryRun.h>
#include <peptideindex/tools/common/ToolInfo.h>

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Holds a console window open for whoever started the program by hand;
// scripts, pipes and closed input never wait.
void WaitForKey()
{
    if (isatty(STDIN_FILENO))
        std::cin.get();
}

// "--help" and "--version" are answered unless a query file of that name exists.
bool AnswersOption(const char *szArg)
{
    const std::string strArg = szArg;
    if ((strArg != "--help" && strArg != "--version") || access(szArg, F_OK) == 0)
        return false;
    if (strArg == "--version") {
        suitetools::PrintVersion("IndexPeek");
        return true;
    }
    std::cout << "Usage: IndexPeek [QUERY_FILE]   (default ./task.pquery)\n"
                 "Writes the peptides of the query's mass window, one tab-separated line each, to the\n"
                 "query's path + result_file. The query file is an INI file with a [query] section:\n"
                 "  path, meta_name          the index's folder and its meta file name\n"
                 "  result_file              default pquery.txt; never a file of the index or its database\n"
                 "  min_mass, max_mass       whole daltons, inclusive\n"
                 "  sub_string               keep only peptides that contain it\n"
                 "  show_mass, show_sq, show_len, show_cleave_site, show_pep2pro   columns, on when 1\n"
                 "  show_sq_ex               flanking residues; pep_map, Pro_map   1: memory-mapped readers\n"
                 "  var_mod, fixed_mod       modified forms instead (the index stays unmodified), e.g.\n"
                 "                           var_mod = Oxidation@M, 79.966331@STY:2, Acetyl@[\n"
                 "                           fixed_mod = 229.162932@^ (terminal ones only)\n"
                 "  max_mods, max_isoforms   variable ones per peptide (default 3), forms per peptide\n"
                 "                           (default all); lines then hold each form, its modified mass\n"
                 "                           and a last column ModSQ in ProForma (PeptideWindow --help\n"
                 "                           lists the modification forms and names)\n"
                 "Exit status: 0 answered, 1 failed, 2 wrong command line.\n";
    return true;
}

// The whole trace once, then the one line a person reads after it.
int Failed(const std::runtime_error &e, const std::string &strWhatToDo)
{
    proteomics_sdk::CErrInfo err("IndexPeek", "main", "");
    std::cerr << err.Get(e) << std::endl;
    std::cerr << "IndexPeek: " << strWhatToDo << std::endl;
    WaitForKey();
    return EXIT_FAILED;
}

int RunBody(int argc, ACE_TCHAR *argv[])
{
    const std::clock_t tStart = std::clock();
    if (argc == 2 && AnswersOption(argv[1]))
        return 0;
    if (argc > 2) {
        std::cerr << "\ncommand line parameter error!" << std::endl;
        return EXIT_USAGE;
    }
    std::string strPQueryName = "./task.pquery";
    try {
        if (argc == 2) {
            strPQueryName = argv[1];
            std::cerr << "\nRead pquery file from command line:\t" << strPQueryName << std::endl;
        } else {
            std::cerr << "\nRead default pquery file!" << std::endl;
        }
        {
            // The libraries write each level of a failure as it unwinds; the
            // whole trace is shown once, below.
            using suitetools::CStreamRedirect;
            CStreamRedirect capture(CStreamRedirect::Stream::Err, CStreamRedirect::Target::Capture);
            CQueryRun().Run(strPQueryName);
        }
        const double lfSeconds = static_cast<double>(std::clock() - tStart) / CLOCKS_PER_SEC;
        std::cout << "Finish Read, it costs: " << lfSeconds << " s." << std::endl;
    } catch (const CQueryError &e) {
        std::cerr << "IndexPeek: " << e.what() << std::endl;
        WaitForKey();
        return EXIT_FAILED;
    } catch (const proteomics_sdk::CDatabaseChangedError &e) {
        return Failed(e, "the database beside the index changed after the index was built; rebuild the index with "
                         "IndexBuild, or put back the database it was built from.");
    } catch (const std::runtime_error &e) {
        return Failed(e, "cannot read the index: " + suitetools::InnermostFailure(e.what()) +
                             "; check path and meta_name in " + strPQueryName +
                             " (an index built by IndexBuild, its database beside it), or rebuild a damaged index.");
    } catch (...) {
        proteomics_sdk::CErrInfo err("IndexPeek", "main", "");
        std::cerr << err.Get() << std::endl;
        WaitForKey();
        return EXIT_FAILED;
    }
    WaitForKey();
    return 0;
}

} // namespace

// ACE_TMAIN sets ACE up around the body (on this platform through ACE's
// static object manager).
int ACE_TMAIN(int argc, ACE_TCHAR *argv[]) { return RunBody(argc, argv); }
