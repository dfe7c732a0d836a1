"""Small indexes built by the suite's own IndexBuild, shared by the tests of a session."""

import os
import shutil
import subprocess

import pytest

BIN = os.environ.get("SUITE_BIN_DIR", "")

# Three proteins sharing peptides (LVNELTEFAK in P1 and P2), one with an initiator methionine.
FASTA = """>P0 first protein
MKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHR
>P1 second protein
FKDLGEEHFKGLVLIAFSQYLQQCPFDEHVKLVNELTEFAK
>P2 third protein
LVNELTEFAKTCVADESHAGCEKSLHTLFGDELCKVASLR
"""


def run(program, *args, cwd):
    return subprocess.run([os.path.join(BIN, program), *args], cwd=cwd, capture_output=True, text=True)


def build_index(folder, *options, fasta=FASTA, name="tiny"):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".fasta"), "w") as f:
        f.write(fasta)
    done = run("IndexBuild", "--quiet", *options, name + ".fasta", cwd=folder)
    assert done.returncode == 0, done.stdout + done.stderr
    metas = [n for n in os.listdir(folder) if n.endswith(".meta")]
    assert len(metas) == 1, metas
    return os.path.join(folder, metas[0])


@pytest.fixture(scope="session")
def tiny(tmp_path_factory):
    """Meta path of a tryptic index with protein lists and the mass-to-peptide index."""
    return build_index(str(tmp_path_factory.mktemp("tiny")), "--mass2pep", "--missed", "2")


@pytest.fixture(scope="session")
def peptide_only(tmp_path_factory):
    return build_index(str(tmp_path_factory.mktemp("pep")), "--peptide-only")


@pytest.fixture
def copy_of(tmp_path):
    """A private copy of an index's folder, to damage."""

    copies = []

    def make(meta):
        copies.append(meta)
        folder = tmp_path / f"copy{len(copies)}"
        shutil.copytree(os.path.dirname(meta), folder)
        return str(folder / os.path.basename(meta))

    return make
