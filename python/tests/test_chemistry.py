"""Weighing and digestion agree with the commands and with what an index holds."""

import os

import pytest

import peptideindex
from conftest import FASTA, run


def test_mass_equals_pepmass():
    done = run("PepMass", "PEPTIDE", "GK", cwd=".")
    assert done.returncode == 0
    for line, seq in zip(done.stdout.splitlines()[-2:], ("PEPTIDE", "GK")):
        fields = line.split()
        assert fields[0] == seq
        assert peptideindex.mass(seq) == pytest.approx(float(fields[1]), abs=1e-5)
        assert peptideindex.mass(seq, average=True) == pytest.approx(float(fields[3]), abs=1e-5)
    assert peptideindex.mass("peptide") == peptideindex.mass("PEPTIDE")


@pytest.mark.parametrize("bad,message", [("", "empty"), ("PEP1", "'1' at position 4"), ("PEPU", "'U' at position 4")])
def test_mass_refuses_what_is_no_residue(bad, message):
    with pytest.raises(ValueError, match=message):
        peptideindex.mass(bad)


def test_digest_gives_what_the_index_holds(tiny):
    index = peptideindex.Index(tiny)
    proteins = [line for line in FASTA.splitlines() if not line.startswith(">")]
    digested = set()
    for seq in proteins:
        for pep in peptideindex.digest(seq, missed=2):
            assert seq[pep.start:pep.end] == pep.sequence
            assert pep.mass == pytest.approx(peptideindex.mass(pep.sequence), abs=1e-5)
            digested.add(pep.sequence)
    assert digested == {p.sequence for p in index}


def test_digest_ways_and_enzymes():
    seq = "MKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHR"
    specific = {p.sequence for p in peptideindex.digest(seq)}
    semi = {p.sequence for p in peptideindex.digest(seq, cleave_way="semi")}
    non = {p.sequence for p in peptideindex.digest(seq, cleave_way="non", max_len=12)}
    assert specific < semi
    assert all(len(s) <= 12 for s in non) and len(non) > len(semi & non)
    assert {p.sequence for p in peptideindex.digest("AAAAKDAAAAK", enzyme="AspN")} == {"AAAAK", "DAAAAK", "AAAAKDAAAAK"}
    with pytest.raises(ValueError, match="unknown enzyme Pepsin"):
        peptideindex.digest(seq, enzyme="Pepsin")
    with pytest.raises(ValueError, match="cleave way"):
        peptideindex.digest(seq, cleave_way="fully")
    with pytest.raises(ValueError, match="lengths"):
        peptideindex.digest(seq, min_len=2)
