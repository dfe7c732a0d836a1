"""Peptide indexes of protein databases for tandem mass spectrometry searches."""

from typing import Callable, Dict, Iterator, List, Optional, Tuple

import numpy as np
import numpy.typing as npt

class Error(RuntimeError):
    """Base of the failures this module raises."""

class DamagedIndexError(Error):
    """An index file is damaged: its parts disagree, or a record names what is not there."""

class DatabaseChangedError(Error):
    """The protein database beside the index is not the one the index was built from."""

class MissingMass2PepError(Error):
    """The index has no mass-to-peptide index (build with mass2pep=True)."""

class BuildError(Error):
    """A build failed; no usable index was written."""

class Peptide:
    """One distinct peptide of an index."""

    @property
    def id(self) -> int:
        """Identifier: position in mass order, from 0."""
    @property
    def sequence(self) -> str:
        """Residues, one letter each."""
    @property
    def mass(self) -> float:
        """Residue mass in daltons (no water, no proton), as stored."""
    @property
    def prev(self) -> str:
        """Residue before the peptide in its first protein ('-' at the start or when not stored)."""
    @property
    def next(self) -> str:
        """Residue after the peptide in its first protein ('-' at the end or when not stored)."""
    @property
    def missed_cleavages(self) -> int:
        """Missed cleavage sites inside the peptide."""
    @property
    def proteins(self) -> List[int]:
        """Numbers of the proteins holding it (database order); empty for a peptide-only index."""
    @property
    def protein_names(self) -> List[str]:
        """Accessions of those proteins."""

class Index:
    """An index built by IndexBuild (or build()), opened by its meta file.

    Raises FileNotFoundError when meta_path is no file, DatabaseChangedError when the database
    beside it is not the one it was built from, DamagedIndexError or Error when it cannot be read.
    """

    def __init__(self, meta_path: str, mmap: bool = True) -> None:
        """Opens the index; mmap=False reads the files instead of mapping them."""
    def __len__(self) -> int:
        """Number of distinct peptides."""
    def __getitem__(self, id: int) -> Peptide:
        """The peptide with this identifier (negative counts from the end); IndexError outside."""
    def __iter__(self) -> Iterator[Peptide]:
        """Peptides in identifier (and so mass) order."""
    def __enter__(self) -> "Index": ...
    def __exit__(self, *exc: object) -> bool: ...
    def window(self, lo: float, hi: float) -> List[Peptide]:
        """Peptides with lo <= mass <= hi (daltons), in mass order."""
    def window_arrays(
        self, lo: float, hi: float
    ) -> Tuple[npt.NDArray[np.uint32], npt.NDArray[np.float64], npt.NDArray[np.uint8], npt.NDArray[np.int64]]:
        """The window as numpy arrays (ids, masses, lengths, first_protein), no object per peptide;
        first_protein is -1 for a peptide-only index."""
    def masses(self, lo: float, hi: float) -> Tuple[npt.NDArray[np.uint32], npt.NDArray[np.float64]]:
        """Every distinct mass in [lo, hi] with its first peptide identifier, through the
        mass-to-peptide index (MissingMass2PepError without one), as arrays (ids, masses)."""
    def modified(
        self,
        lo: float,
        hi: float,
        var_mods: List[str] = [],
        fixed_mods: List[str] = [],
        max_mods: int = 3,
        max_isoforms: int = 0,
    ) -> Tuple[List[Dict[str, object]], int, str]:
        """Modified forms of indexed peptides with lo <= modified mass <= hi, answered from this
        unmodified index: (forms, cut, uncovered). Each form is a dict with id, sequence, proforma
        (e.g. 'PEPTM[+15.9949]IDE'), mass and mods [(site, modification)] (site 0 the N-terminus,
        1..len the residues, len+1 the C-terminus). Modifications as PeptideWindow --var-mod takes
        them ('Oxidation@M', '79.966331@STY', '42.010565@['); ValueError names a bad one. cut counts
        the forms max_isoforms left out (0: no cap); uncovered says what the index's mass window
        could not answer ('' when all)."""
    def protein_name(self, protein: int) -> str:
        """Accession of a protein number."""
    def close(self) -> None:
        """Closes the files; later reads raise ValueError."""
    @property
    def protein_count(self) -> int:
        """Proteins of the database (0 for a peptide-only index)."""
    @property
    def meta_path(self) -> str: ...
    @property
    def protein_lists(self) -> bool:
        """Whether peptides carry protein lists (False for a peptide-only index)."""
    @property
    def enzyme(self) -> str: ...
    @property
    def database(self) -> str:
        """Name of the database the index was built from."""
    @property
    def cleave_way(self) -> str:
        """specific, semi or non ('' if not recorded)."""
    @property
    def missed_cleavages(self) -> int: ...
    @property
    def length_window(self) -> Tuple[int, int]: ...
    @property
    def mass_window(self) -> Tuple[float, float]:
        """(min, max) peptide mass in daltons."""
    @property
    def average(self) -> bool:
        """Average masses (else monoisotopic)."""
    @property
    def ranges(self) -> List[Tuple[float, float]]:
        """(low, high) mass bounds of each range file, in daltons."""
    @property
    def settings(self) -> Dict[str, str]:
        """Every recorded build setting."""

class DigestedPeptide:
    """A peptide of one digested protein."""

    @property
    def sequence(self) -> str: ...
    @property
    def start(self) -> int:
        """First residue, from 0."""
    @property
    def end(self) -> int:
        """One past the last residue."""
    @property
    def missed_cleavages(self) -> int: ...
    @property
    def mass(self) -> float:
        """Residue mass in daltons, as the index stores it."""

def build(
    fasta: str,
    enzyme: str = "Trypsin",
    cleave_way: str = "specific",
    missed: int = 2,
    min_len: Optional[int] = None,
    max_len: Optional[int] = None,
    min_mass: Optional[float] = None,
    max_mass: Optional[float] = None,
    memory_mib: Optional[int] = None,
    threads: Optional[int] = None,
    mass2pep: bool = False,
    average: bool = False,
    flow: Optional[str] = None,
    name: Optional[str] = None,
    aa: Optional[str] = None,
    progress: Optional[Callable[[str, int, int, int, int], object]] = None,
) -> Index:
    """Builds the index of a FASTA (or .fasta.gz, DAT) database beside it, as IndexBuild does (the
    same staging and checks; None keeps IndexBuild's default), and opens it. The GIL is released
    while it works; progress(phase, range, ranges, done, total) is called now and then with phase
    one of count, generate, sort, write (an exception it raises ends the call after the build).
    Raises FileNotFoundError, ValueError for a refused option, BuildError for a failed build."""

def mass(sequence: str, average: bool = False) -> float:
    """Residue mass in daltons (no water, no proton) from the built-in table; ValueError names
    a letter that is no residue."""

def digest(
    sequence: str,
    enzyme: str = "Trypsin",
    cleave_way: str = "specific",
    missed: int = 2,
    min_len: int = 4,
    max_len: int = 100,
    min_mass: float = 400.0,
    max_mass: float = 10000.0,
    average: bool = False,
) -> List[DigestedPeptide]:
    """The peptides an index with these settings takes from one protein, with their positions."""
