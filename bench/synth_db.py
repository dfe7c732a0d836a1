#!/usr/bin/python3
"""Synthetic protein databases for scale benchmarks: shuffled copies of a real proteome.

Each output protein is a real protein with its residues shuffled, so the amino-acid frequencies
and the protein lengths are the source's and the peptides are new ones (copies do not collapse
into each other). Proteins are taken in turn, copy after copy, until the residue count reaches
SCALE times the source's.

  synth_db.py SOURCE(.fasta|.fasta.gz) SCALE OUT.fasta [--decoys] [--seed N]

--decoys adds each protein's reverse after it (a target+decoy database: twice the residues).
"""
import argparse
import gzip
import random
import sys


def read_fasta(path):
    opener = gzip.open if path.endswith(".gz") else open
    seqs, cur = [], []
    with opener(path, "rt") as f:
        for line in f:
            if line.startswith(">"):
                if cur:
                    seqs.append("".join(cur))
                cur = []
            else:
                cur.append(line.strip())
    if cur:
        seqs.append("".join(cur))
    return seqs


def write_protein(out, name, seq):
    out.write(f">{name}\n")
    for i in range(0, len(seq), 60):
        out.write(seq[i:i + 60])
        out.write("\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("source")
    ap.add_argument("scale", type=float)
    ap.add_argument("out")
    ap.add_argument("--decoys", action="store_true")
    ap.add_argument("--seed", type=int, default=27)
    args = ap.parse_args()
    if args.scale <= 0:
        sys.exit("synth_db.py: SCALE must be above 0")
    seqs = read_fasta(args.source)
    if not seqs:
        sys.exit(f"synth_db.py: no proteins in {args.source}")
    target = int(args.scale * sum(map(len, seqs)))
    rng = random.Random(args.seed)
    residues = proteins = 0
    with open(args.out, "w") as out:
        while residues < target:
            copy, i = divmod(proteins, len(seqs))
            chars = list(seqs[i])
            rng.shuffle(chars)
            seq = "".join(chars)
            write_protein(out, f"synth|c{copy}p{i}|SYN{proteins}", seq)
            if args.decoys:
                write_protein(out, f"DECOY_synth|c{copy}p{i}|SYN{proteins}", seq[::-1])
            residues += len(seq)
            proteins += 1
    factor = 2 if args.decoys else 1
    print(f"{args.out}: {proteins * factor} proteins, {residues * factor} residues")


if __name__ == "__main__":
    main()
