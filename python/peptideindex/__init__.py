"""Peptide indexes of protein databases for tandem mass spectrometry searches.

Read an index built by IndexBuild (or by :func:`build`) by its meta file::

    import peptideindex
    index = peptideindex.Index("DB.Trypsin.mono.meta")
    for pep in index.window(1000.0, 1000.5):
        print(pep.id, pep.sequence, pep.mass, pep.protein_names)
    ids, masses, lengths, first_protein = index.window_arrays(1000.0, 2000.0)

build one with :func:`build` (IndexBuild's own build, in this process), and weigh or digest
sequences with :func:`mass` and :func:`digest`.
"""

from ._peptideindex import (  # noqa: F401
    build,
    BuildError,
    DamagedIndexError,
    DatabaseChangedError,
    DigestedPeptide,
    Error,
    Index,
    MissingMass2PepError,
    Peptide,
    digest,
    mass,
)


def _index_iter(self):
    """Peptides in identifier (and so mass) order."""
    for i in range(len(self)):
        yield self[i]


def _index_enter(self):
    return self


def _index_exit(self, *exc):
    self.close()
    return False


Index.__iter__ = _index_iter
Index.__enter__ = _index_enter
Index.__exit__ = _index_exit

__all__ = [
    "build",
    "BuildError",
    "DamagedIndexError",
    "DatabaseChangedError",
    "DigestedPeptide",
    "Error",
    "Index",
    "MissingMass2PepError",
    "Peptide",
    "digest",
    "mass",
]
