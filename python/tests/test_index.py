"""The module reads what the C++ readers read (PeptideWindow is their command)."""

import os

import numpy as np
import pytest

import peptideindex
from conftest import run


def peptide_window(meta, lo, hi, *options):
    """PeptideWindow's rows: (id, mass, sequence, protein accessions)."""
    done = run("PeptideWindow", *options, "--limit", "1000000", os.path.basename(meta), str(lo), str(hi),
               cwd=os.path.dirname(meta))
    assert done.returncode == 0, done.stderr
    rows = []
    for line in done.stdout.splitlines()[:-1]:
        fields = line.split()
        rows.append((int(fields[0]), float(fields[1]), fields[2], fields[3:]))
    return rows


@pytest.mark.parametrize("mmap", [True, False])
def test_every_peptide_equals_the_cpp_reader(tiny, mmap):
    index = peptideindex.Index(tiny, mmap=mmap)
    rows = peptide_window(tiny, 0, 10000)
    assert len(index) == len(rows) > 0
    for pep, (pid, pmass, seq, names) in zip(index, rows):
        # PeptideWindow shows the flanking residues: "R.GVFR.R".
        assert (pep.id, f"{pep.prev}.{pep.sequence}.{pep.next}", pep.protein_names) == (pid, seq, names)
        assert pep.mass == pytest.approx(pmass, abs=1e-5)
        assert [index.protein_name(p) for p in pep.proteins] == names
    shared = [p for p in index if p.sequence == "LVNELTEFAK"][0]
    assert shared.protein_names == ["P1", "P2"]
    assert (shared.prev, shared.next) == ("K", "-")  # its first occurrence ends P1


@pytest.mark.parametrize("lo,hi", [(1000, 1300), (400, 400), (1144.61279, 1144.61279), (1144.6128, 2000),
                                   (0, 399), (5000, 10000), (1300, 1000)])
def test_windows_equal_the_cpp_reader(tiny, lo, hi):
    index = peptideindex.Index(tiny)
    want = [r[0] for r in peptide_window(tiny, lo, hi)] if lo <= hi else []
    assert [p.id for p in index.window(lo, hi)] == want
    ids, masses, lengths, first = index.window_arrays(lo, hi)
    assert ids.tolist() == want
    assert ids.dtype == np.uint32 and masses.dtype == np.float64 and lengths.dtype == np.uint8
    for i, pid in enumerate(ids):
        pep = index[int(pid)]
        assert (masses[i], lengths[i], first[i]) == (pep.mass, len(pep.sequence), pep.proteins[0])


def test_masses_give_the_first_peptide_of_each_mass(tiny):
    index = peptideindex.Index(tiny)
    ids, masses = index.masses(0, 10000)
    all_masses = [p.mass for p in index]
    assert masses.tolist() == sorted(set(all_masses))
    assert [all_masses.index(m) for m in masses] == ids.tolist()


def test_settings_and_attributes(tiny):
    index = peptideindex.Index(tiny)
    assert (index.enzyme, index.cleave_way, index.missed_cleavages) == ("Trypsin", "specific", 2)
    assert index.length_window == (4, 100) and index.mass_window == (400.0, 10000.0)
    assert not index.average and index.protein_lists and index.protein_count == 3
    assert index.settings["missed_cleavages"] == "2"
    assert index.ranges and index.ranges[0][0] >= 400


def test_peptide_only_index(peptide_only):
    index = peptideindex.Index(peptide_only)
    rows = peptide_window(peptide_only, 0, 10000)
    assert [(p.id, p.sequence) for p in index] == [(r[0], r[2]) for r in rows]
    assert len(index) > 0
    assert not index.protein_lists and index[0].proteins == [] and index[0].prev == "-"
    ids, _, _, first = index.window_arrays(0, 10000)
    assert len(ids) == len(index) and set(first.tolist()) == {-1}


def test_identifiers_out_of_range_and_closed(tiny):
    index = peptideindex.Index(tiny)
    assert index[-1].id == len(index) - 1
    for bad in (len(index), -len(index) - 1):
        with pytest.raises(IndexError, match="out of range"):
            index[bad]
    with pytest.raises(IndexError, match="not in the database"):
        index.protein_name(99)
    with peptideindex.Index(tiny) as scoped:
        assert len(scoped) == len(index)
    with pytest.raises(ValueError, match="closed"):
        scoped[0]


def test_failures_raise_their_kind_with_one_message(tiny, peptide_only, copy_of, capfd):
    with pytest.raises(FileNotFoundError, match="no index meta file"):
        peptideindex.Index(tiny + ".absent")
    with pytest.raises(peptideindex.MissingMass2PepError, match="mass2pep=True"):
        peptideindex.Index(peptide_only).masses(400, 500)

    changed = copy_of(tiny)
    fasta = os.path.join(os.path.dirname(changed), "tiny.fasta")
    with open(fasta, "a") as f:
        f.write(">P3 added\nPEPTIDEK\n")
    with pytest.raises(peptideindex.DatabaseChangedError, match="changed after the index was built"):
        peptideindex.Index(changed)

    damaged = copy_of(tiny)
    records = [n for n in os.listdir(os.path.dirname(damaged)) if n.endswith(".pep.ex.dat")][0]
    with open(os.path.join(os.path.dirname(damaged), records), "r+b") as f:
        f.truncate(os.path.getsize(f.name) - 5)
    with pytest.raises(peptideindex.Error) as failure:
        peptideindex.Index(damaged)
    assert "\n" not in str(failure.value)
    # No C++ trace reaches the interpreter's streams.
    out, err = capfd.readouterr()
    assert out == "" and err == ""


@pytest.mark.parametrize("mmap", [True, False])
def test_modified_forms_equal_peptidewindows(tiny, peptide_only, mmap):
    index = peptideindex.Index(tiny, mmap=mmap)
    mods = ["Oxidation@M", "Phospho@STY", "42.010565@["]
    forms, cut, uncovered = index.modified(1000, 2500, var_mods=mods, max_mods=2)
    options = [o for m in mods for o in ("--var-mod", m)] + ["--max-mods", "2"]
    rows = peptide_window(tiny, 1000, 2500, *options)
    assert [(f["id"], f["proforma"]) for f in forms] == [(r[0], r[2]) for r in rows] and forms
    assert [f["mass"] for f in forms] == pytest.approx([r[1] for r in rows], abs=1e-5)
    assert (cut, uncovered) == (0, "")
    capped = index.modified(1000, 2500, var_mods=mods, max_mods=2, max_isoforms=1)
    assert capped[1] == len(forms) - len(capped[0]) > 0
    with pytest.raises(ValueError, match="bad modification 'nonsense'"):
        index.modified(1000, 1001, var_mods=["nonsense"])
    with pytest.raises(ValueError, match="peptide-only"):
        peptideindex.Index(peptide_only).modified(1000, 1001, var_mods=mods)
