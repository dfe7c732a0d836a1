"""Builds the tryptic index of DB.fasta, reads a mass window and plots the peptides per mass.

    zcat /usr/share/doc/mmseqs2/example-data/DB.fasta.gz > DB.fasta
    PYTHONPATH=build/python /usr/bin/python3 examples/python/peptides_per_mass.py DB.fasta peptides.png

Needs Debian's python3-matplotlib (apt-get install python3-matplotlib).
"""

import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import peptideindex  # noqa: E402


def main():
    fasta, png = sys.argv[1], sys.argv[2]
    index = peptideindex.build(fasta, missed=2, progress=lambda phase, r, n, done, total: None)
    print(f"{index.meta_path}: {len(index)} peptides in {len(index.ranges)} range(s)")

    for pep in index.window(1500.70, 1500.72):
        print(f"{pep.id:>9} {pep.mass:11.5f} {pep.prev}.{pep.sequence}.{pep.next} {' '.join(pep.protein_names[:3])}")

    ids, masses, lengths, first_protein = index.window_arrays(400, 6000)
    counts, edges = np.histogram(masses, bins=np.arange(400, 6001, 10))
    plt.figure(figsize=(9, 4))
    plt.step(edges[:-1], counts, where="post", linewidth=0.8)
    plt.xlabel("peptide residue mass (Da)")
    plt.ylabel("distinct peptides per 10 Da")
    plt.title(f"{index.database}: {index.enzyme}, up to {index.missed_cleavages} missed cleavages")
    plt.tight_layout()
    plt.savefig(png, dpi=120)
    print(f"{png}: {len(ids)} peptides, median length {int(np.median(lengths))}")


if __name__ == "__main__":
    main()
