"""build() runs IndexBuild's own build in this process."""

import os
import random
import threading
import time

import pytest

import peptideindex
from conftest import FASTA, run

AMINO = "ACDEFGHIKLMNPQRSTVWY"


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def test_build_equals_the_command_and_options_reach_the_meta_file(tmp_path):
    fasta = write(str(tmp_path), "db.fasta", FASTA)
    index = peptideindex.build(fasta, enzyme="LysC", cleave_way="semi", missed=1, min_len=6, max_len=30,
                               min_mass=500, max_mass=4000, memory_mib=16, threads=1, mass2pep=True)
    assert index.meta_path == os.path.join(str(tmp_path), "db.LysC.mono.meta")
    assert (index.enzyme, index.cleave_way, index.missed_cleavages) == ("LysC", "semi", 1)
    assert index.length_window == (6, 30) and index.mass_window == (500.0, 4000.0)
    assert len(index.masses(500, 4000)[0]) > 0
    built = {f: open(os.path.join(str(tmp_path), f), "rb").read() for f in os.listdir(str(tmp_path)) if ".LysC." in f}

    other = tmp_path / "cmd"
    other.mkdir()
    write(str(other), "db.fasta", FASTA)
    done = run("IndexBuild", "--quiet", "--enzyme", "LysC", "--cleave-way", "semi", "--missed", "1", "--min-len", "6",
               "--max-len", "30", "--min-mass", "500", "--max-mass", "4000", "--memory", "16", "--threads", "1",
               "--mass2pep", "db.fasta", cwd=str(other))
    assert done.returncode == 0, done.stdout
    for name, data in built.items():
        if not name.endswith(".meta.source"):  # it names the database by its path
            assert open(os.path.join(str(other), name), "rb").read() == data, name


def test_build_failures_raise_the_commands_message(tmp_path):
    folder = str(tmp_path)
    with pytest.raises(FileNotFoundError, match="no database file"):
        peptideindex.build(os.path.join(folder, "absent.fasta"))
    fasta = write(folder, "db.fasta", FASTA)
    with pytest.raises(ValueError, match="unknown enzyme Pepsin"):
        peptideindex.build(fasta, enzyme="Pepsin")
    with pytest.raises(ValueError, match="--min-len"):
        peptideindex.build(fasta, min_len=2)
    empty = write(folder, "empty.fasta", ">A\n")
    with pytest.raises(peptideindex.BuildError, match="holds no protein sequence"):
        peptideindex.build(empty)
    assert not os.path.exists(os.path.join(folder, "empty.Trypsin.mono.meta"))

    def stop(*_):
        raise KeyError("stop here")

    with pytest.raises(KeyError, match="stop here"):
        peptideindex.build(fasta, progress=stop)


def test_build_releases_the_gil_and_reports_progress(tmp_path):
    rng = random.Random(7)
    proteins = "".join(f">P{i}\n{''.join(rng.choice(AMINO) for _ in range(400))}\n" for i in range(3000))
    fasta = write(str(tmp_path), "big.fasta", proteins)
    ticks, stop = [], threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    phases = []
    thread = threading.Thread(target=count)
    thread.start()
    start = time.perf_counter()
    try:
        index = peptideindex.build(fasta, cleave_way="semi", threads=1, progress=lambda *a: phases.append(a[0]))
    finally:
        end = time.perf_counter()
        stop.set()
        thread.join()
    assert len(index) > 0
    during = [t for t in ticks if start < t < end]
    # The thread ran all along the build, not only in the callbacks' moments.
    assert end - start > 0.1 and len(during) > 0.3 * (end - start) / 0.001 / 2, (end - start, len(during))
    assert {"count", "generate", "write"} <= set(phases)
