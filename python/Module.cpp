// The compiled half of the peptideindex package (peptideindex/__init__.py
// re-exports it and adds the Python-side conveniences).
#include <peptideindex/python/PyBuild.h>
#include <peptideindex/python/PyChemistry.h>
#include <peptideindex/python/PyErrors.h>
#include <peptideindex/python/PyIndex.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <optional>
#include <memory>

namespace py = pybind11;
using namespace pyindex;

namespace {

// Hands a vector's storage to numpy without copying the elements. The vector moves to the heap and
// a capsule owns it; the array holds a reference to that capsule, so the memory lives as long as
// Python uses the array and is deleted afterwards.
template <class T>
py::array_t<T> ToArray(std::vector<T> &&v)
{
    auto *pOwned = new std::vector<T>(std::move(v));
    py::capsule owner(pOwned, [](void *p) { delete static_cast<std::vector<T> *>(p); });
    // Giving owner as the base is what makes pybind11 use the buffer in place; without a base it
    // would copy it. Size and data come from pOwned because v has been moved from.
    return py::array_t<T>(static_cast<py::ssize_t>(pOwned->size()), pOwned->data(), owner);
}

// Names the index in the text that the reading methods hand to Guarded.
std::string Describe(const CPyIndex &index) { return "the index " + index.MetaPath(); }

// Both the Index constructor and build() end here. The file check comes before Guarded so that a
// missing meta file raises Python's own FileNotFoundError and not whatever Guarded makes of a
// failed read.
std::unique_ptr<CPyIndex> OpenIndex(const std::string &strMetaPath, bool bMap)
{
    // With an error_code the check returns false instead of throwing, so a path that cannot be
    // examined is reported like a missing one, and so is a directory.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(strMetaPath, ec)) {
        // Python unpacks the tuple into the exception's arguments, which gives it errno, strerror
        // and filename. The error has to be set before error_already_set is constructed, because
        // that object picks up the pending Python error.
        PyErr_SetObject(PyExc_FileNotFoundError,
                        py::make_tuple(ENOENT, "no index meta file", strMetaPath).ptr());
        throw py::error_already_set();
    }
    return Guarded("cannot read the index " + strMetaPath + " (is it the meta file of an index, with its "
                   "database beside it?)",
                   [&] { return std::make_unique<CPyIndex>(strMetaPath, bMap); });
}

// Turns a Python index into a peptide identifier. With 10 peptides, -1 becomes 9 and -10 becomes
// 0, while 10 and -11 are rejected. The parameter is signed and 64 bits wide so that negative
// values arrive intact; the narrowing cast comes after the range check.
uint32_t CheckedID(const CPyIndex &index, int64_t nID)
{
    const int64_t nSize = index.Size();
    if (nID < 0)
        nID += nSize;
    // pybind11 turns this into IndexError. Index binds no __iter__ here, so a plain Python loop
    // calls __getitem__ from 0 upwards and relies on this exception to stop. In an empty index, 0
    // is already out of range.
    if (nID < 0 || nID >= nSize)
        throw py::index_error("peptide identifier out of range (the index holds " + std::to_string(nSize) + ")");
    return static_cast<uint32_t>(nID);
}

// Builds a new dict on each access, so changing it in Python does not alter the index.
py::dict SettingsDict(const CPyIndex &index)
{
    py::dict d;
    for (const auto &item : index.Settings().Items())
        d[py::str(item.first)] = item.second;
    return d;
}

} // namespace

// The name given here has to match the file name of the extension module, or Python will not find
// its init function.
PYBIND11_MODULE(_peptideindex, m)
{
    m.doc() = "Peptide indexes of protein databases: read, build, weigh and digest.";
    RegisterErrors(m);

    // No constructor is bound, so Python code gets these objects from an Index and cannot create
    // them itself. The fields are read-only; sequence and protein lists arrive in Python as
    // converted copies.
    py::class_<CPyPeptide>(m, "Peptide", "One distinct peptide of an index.")
        .def_readonly("id", &CPyPeptide::tID, "Identifier: position in mass order, from 0.")
        .def_readonly("sequence", &CPyPeptide::strSequence, "Residues, one letter each.")
        .def_readonly("mass", &CPyPeptide::dfMass, "Residue mass in daltons (no water, no proton), as stored.")
        .def_property_readonly(
            "prev", [](const CPyPeptide &p) { return std::string(1, p.cPrev); },
            "Residue before the peptide in its first protein ('-' at the protein's start or when not stored).")
        .def_property_readonly(
            "next", [](const CPyPeptide &p) { return std::string(1, p.cNext); },
            "Residue after the peptide in its first protein ('-' at the protein's end or when not stored).")
        .def_readonly("missed_cleavages", &CPyPeptide::tMissed, "Missed cleavage sites inside the peptide.")
        .def_readonly("proteins", &CPyPeptide::vtProteins, "Numbers of the proteins holding it (database order).")
        .def_readonly("protein_names", &CPyPeptide::vstrProteinNames, "Accessions of those proteins.")
        .def("__repr__", [](const CPyPeptide &p) {
            // Python's repr of a float is the shortest text that reads back to the same value,
            // while std::to_string would stop at six decimals.
            return "Peptide(id=" + std::to_string(p.tID) + ", sequence='" + p.strSequence +
                   "', mass=" + py::repr(py::float_(p.dfMass)).cast<std::string>() + ")";
        });

    // OpenIndex returns a unique_ptr, which is pybind11's default holder, so ownership passes to
    // the Python object. Mapping the files is the default.
    py::class_<CPyIndex>(m, "Index", "An index built by IndexBuild (or build()), opened by its meta file.")
        .def(py::init(&OpenIndex), py::arg("meta_path"), py::arg("mmap") = true,
             "Opens the index whose meta file is meta_path; mmap=False reads the files instead of mapping them.")
        .def("__len__", &CPyIndex::Size, "Number of distinct peptides.")
        .def(
            "__getitem__",
            [](CPyIndex &index, int64_t nID) {
                // The range check stays outside Guarded, so its IndexError goes to Python
                // directly.
                const uint32_t tID = CheckedID(index, nID);
                return Guarded(Describe(index), [&] { return index.Get(tID); });
            },
            py::arg("id"), "The peptide with this identifier (negative counts from the end).")
        .def(
            "window",
            [](CPyIndex &index, double dfLow, double dfHigh) {
                return Guarded(Describe(index), [&] { return index.Window(dfLow, dfHigh); });
            },
            py::arg("lo"), py::arg("hi"), "Peptides with lo <= mass <= hi (daltons), in mass order.")
        .def(
            "window_arrays",
            [](CPyIndex &index, double dfLow, double dfHigh) {
                // The four columns run in step: entry i of each array belongs to the same peptide.
                // They are filled by reference inside Guarded and moved out only after it has
                // returned, so a failure leaves no half-built tuple.
                CPyWindowColumns cols;
                Guarded(Describe(index), [&] { index.WindowColumns(dfLow, dfHigh, cols); });
                return py::make_tuple(ToArray(std::move(cols.vtID)), ToArray(std::move(cols.vdfMass)),
                                      ToArray(std::move(cols.vcLength)), ToArray(std::move(cols.vnFirstProtein)));
            },
            py::arg("lo"), py::arg("hi"),
            "The window as numpy arrays (ids, masses, lengths, first_protein), no object per peptide; "
            "first_protein is -1 for a peptide-only index.")
        .def(
            "masses",
            [](CPyIndex &index, double dfLow, double dfHigh) {
                // Both vectors are filled in one call and run in step, so vtID[i] is the first
                // peptide with the mass vdfMass[i].
                std::vector<uint32_t> vtID;
                std::vector<double> vdfMass;
                Guarded(Describe(index), [&] { index.Masses(dfLow, dfHigh, vtID, vdfMass); });
                return py::make_tuple(ToArray(std::move(vtID)), ToArray(std::move(vdfMass)));
            },
            py::arg("lo"), py::arg("hi"),
            "Every distinct mass in [lo, hi] with its first peptide identifier, through the mass-to-peptide "
            "index, as numpy arrays (ids, masses).")
        .def(
            "modified",
            [](CPyIndex &index, double dfLow, double dfHigh, const std::vector<std::string> &vVariable,
               const std::vector<std::string> &vFixed, int nMaxMods, uint32_t tCap) {
                // Guarded covers the search alone; the Python list is built from its finished
                // answer.
                CPyModifiedAnswer ans = Guarded(Describe(index), [&] {
                    return index.Modified(dfLow, dfHigh, vVariable, vFixed, nMaxMods, tCap);
                });
                py::list forms;
                // The values are converted to Python objects here, so the dicts do not depend on
                // ans once this call returns. For a peptide of 7 residues, the sites in mods run
                // from 0 (N-terminus) over 1 to 7 up to 8 (C-terminus).
                for (CPyModifiedForm &f : ans.vForms)
                    forms.append(py::dict(py::arg("id") = f.tID, py::arg("sequence") = f.strSequence,
                                          py::arg("proforma") = f.strProForma, py::arg("mass") = f.dfMass,
                                          py::arg("mods") = f.vMods));
                return py::make_tuple(forms, ans.tCutForms, ans.strUncovered);
            },
            py::arg("lo"), py::arg("hi"), py::arg("var_mods") = std::vector<std::string>(),
            py::arg("fixed_mods") = std::vector<std::string>(), py::arg("max_mods") = 3, py::arg("max_isoforms") = 0,
            "Modified forms of indexed peptides with lo <= modified mass <= hi, answered from this unmodified "
            "index: (forms, cut, uncovered). Each form is a dict: id, sequence, proforma, mass, mods "
            "[(site, modification)], site 0 the N-terminus, 1..len the residues, len+1 the C-terminus. "
            "Modifications as PeptideWindow --var-mod takes them ('Oxidation@M', '79.966331@STY', "
            "'42.010565@['); cut counts the forms max_isoforms left out (0: no cap); uncovered says what "
            "the index's mass window could not answer ('' when all).")
        .def(
            "protein_name",
            [](CPyIndex &index, uint32_t tProID) {
                return Guarded(Describe(index), [&] { return index.ProteinName(tProID); });
            },
            py::arg("protein"), "Accession of a protein number.")
        .def_property_readonly("protein_count", &CPyIndex::ProteinCount, "Proteins of the database (0 if peptide-only).")
        .def_property_readonly("meta_path", &CPyIndex::MetaPath, "The meta file this index was opened by.")
        .def_property_readonly("protein_lists", &CPyIndex::HasProteinLists,
                               "Whether peptides carry protein lists (False for a peptide-only index).")
        .def_property_readonly(
            "enzyme", [](const CPyIndex &index) { return std::string(index.Head().cEnzyme); }, "Enzyme name.")
        .def_property_readonly(
            "database", [](const CPyIndex &index) { return std::string(index.Head().cDBName); },
            "Name of the database the index was built from.")
        .def_property_readonly(
            "missed_cleavages", [](const CPyIndex &index) { return index.Head().tMissCleaveSites; },
            "Most missed cleavages a peptide may hold.")
        .def_property_readonly(
            "length_window",
            [](const CPyIndex &index) { return py::make_tuple(index.Head().tMinLength, index.Head().tMaxLength); },
            "(min, max) peptide length.")
        .def_property_readonly(
            "mass_window",
            [](const CPyIndex &index) {
                // The head keeps its mass bounds multiplied by tMultiplier. With a multiplier of
                // 1000, a stored 400500 becomes 400.5; dfUnit is a double so that the fraction
                // survives. A multiplier of zero is replaced by 1, which avoids a division by zero
                // and returns the bounds as stored.
                const double dfUnit = index.Head().tMultiplier ? index.Head().tMultiplier : 1;
                return py::make_tuple(index.Head().tMinMass / dfUnit, index.Head().tMaxMass / dfUnit);
            },
            "(min, max) peptide mass in daltons.")
        .def_property_readonly(
            "average", [](const CPyIndex &index) { return !index.Head().bMono; }, "Average masses (else monoisotopic).")
        .def_property_readonly("ranges", &CPyIndex::Ranges, "(low, high) mass bounds of each range file, in daltons.")
        .def_property_readonly("settings", &SettingsDict,
                               "Every recorded build setting (empty for an index from before settings were recorded).")
        .def_property_readonly(
            "cleave_way",
            [](const CPyIndex &index) {
                // The names build() takes; the settings record says "semi-specific", "non-specific".
                std::string str = index.Settings().Get("cleave_way");
                const std::string strSuffix = "-specific";
                // "semi-specific" has 13 characters, and dropping the last 9 leaves "semi".
                // "specific" has only 8, so the length test fails and it stays whole, as does an
                // empty setting. That test also has to come first, because the unsigned
                // subtraction would wrap for a shorter string.
                if (str.size() > strSuffix.size() && str.compare(str.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0)
                    str.erase(str.size() - strSuffix.size());
                return str;
            },
            "specific, semi or non ('' if not recorded).")
        .def("close", &CPyIndex::Close, "Closes the files; later reads raise ValueError.");

    // pybind11 pairs the py::arg entries with the lambda's parameters by position, not by name. A
    // new option therefore has to go to the same place in both lists, or its neighbours would
    // silently take each other's names and defaults.
    m.def(
        "build",
        [](const std::string &strFasta, const std::string &strEnzyme, const std::string &strWay, unsigned nMissed,
           std::optional<unsigned> nMinLen, std::optional<unsigned> nMaxLen, std::optional<double> dfMinMass,
           std::optional<double> dfMaxMass, std::optional<unsigned> nMemory, std::optional<unsigned> nThreads,
           bool bMass2Pep, bool bAverage, std::optional<std::string> strFlow, std::optional<std::string> strName,
           std::optional<std::string> strAA, py::object progress) {
            CBuildRequest req;
            req.strFasta = strFasta;
            req.strEnzyme = strEnzyme;
            req.strCleaveWay = strWay;
            req.nMissed = nMissed;
            // None arrives as an empty optional and is passed on as such, so BuildIndex can tell
            // an option that was not given from one set to a value such as 0.
            req.nMinLen = nMinLen;
            req.nMaxLen = nMaxLen;
            req.dfMinMass = dfMinMass;
            req.dfMaxMass = dfMaxMass;
            req.nMemoryMiB = nMemory;
            req.nThreads = nThreads;
            req.bMass2Pep = bMass2Pep;
            req.bAverage = bAverage;
            req.strFlow = strFlow;
            req.strName = strName;
            req.strAA = strAA;
            // The result of BuildIndex serves as the meta path, so a fresh index goes through the
            // same file check as Index(meta_path) and is opened mapped.
            return OpenIndex(BuildIndex(req, progress), true);
        },
        py::arg("fasta"), py::arg("enzyme") = "Trypsin", py::arg("cleave_way") = "specific", py::arg("missed") = 2,
        py::arg("min_len") = py::none(), py::arg("max_len") = py::none(), py::arg("min_mass") = py::none(),
        py::arg("max_mass") = py::none(), py::arg("memory_mib") = py::none(), py::arg("threads") = py::none(),
        py::arg("mass2pep") = false, py::arg("average") = false, py::arg("flow") = py::none(),
        py::arg("name") = py::none(), py::arg("aa") = py::none(), py::arg("progress") = py::none(),
        "Builds the index of a FASTA (or .fasta.gz, DAT) database beside it, as IndexBuild does, and opens it. "
        "The GIL is released while it works; progress(phase, range, ranges, done, total) is called now and then.");

    m.def(
        "mass",
        [](const std::string &strSequence, bool bAverage) {
            // Works on the sequence alone, without an open index. The failure text repeats the
            // sequence so that the caller sees which one could not be weighed.
            return Guarded("cannot weigh " + strSequence, [&] { return ResidueMass(strSequence, bAverage); });
        },
        py::arg("sequence"), py::arg("average") = false,
        "Residue mass in daltons (no water, no proton) from the built-in table, as the index stores masses.");

    // As with Peptide, no constructor is bound; digest() supplies these. The positions follow
    // Python slicing: start 3 and end 10 mean seven residues, the slice [3:10] of the protein.
    py::class_<CDigestedPeptide>(m, "DigestedPeptide", "A peptide of one digested protein.")
        .def_readonly("sequence", &CDigestedPeptide::strSequence)
        .def_readonly("start", &CDigestedPeptide::tStart, "First residue, from 0.")
        .def_readonly("end", &CDigestedPeptide::tEnd, "One past the last residue.")
        .def_readonly("missed_cleavages", &CDigestedPeptide::tMissed)
        .def_readonly("mass", &CDigestedPeptide::dfMass, "Residue mass in daltons, as the index stores it.")
        .def("__repr__", [](const CDigestedPeptide &p) {
            return "DigestedPeptide('" + p.strSequence + "', start=" + std::to_string(p.tStart) +
                   ", end=" + std::to_string(p.tEnd) + ")";
        });

    // Unlike build(), the length and mass limits have fixed defaults here, 4 to 100 residues and
    // 400 to 10000 daltons, so they are plain values and None is not accepted for them.
    m.def(
        "digest",
        [](const std::string &strSequence, const std::string &strEnzyme, const std::string &strWay, uint32_t tMissed,
           uint32_t tMinLen, uint32_t tMaxLen, double dfMinMass, double dfMaxMass, bool bAverage) {
            return Guarded("cannot digest the sequence", [&] {
                // The options are filled inside the guarded lambda so that a failure in
                // CleaveWayByName is reported the same way as one in Digest.
                CDigestOptions opt;
                opt.strEnzyme = strEnzyme;
                opt.eWay = CleaveWayByName(strWay);
                opt.tMissed = tMissed;
                opt.tMinLen = tMinLen;
                opt.tMaxLen = tMaxLen;
                opt.dfMinMass = dfMinMass;
                opt.dfMaxMass = dfMaxMass;
                opt.bAverage = bAverage;
                return Digest(strSequence, opt);
            });
        },
        py::arg("sequence"), py::arg("enzyme") = "Trypsin", py::arg("cleave_way") = "specific", py::arg("missed") = 2,
        py::arg("min_len") = 4, py::arg("max_len") = 100, py::arg("min_mass") = 400.0, py::arg("max_mass") = 10000.0,
        py::arg("average") = false,
        "The peptides an index with these settings takes from one protein, with their positions.");
}
