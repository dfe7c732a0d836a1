#!/usr/bin/python3
"""Builds small indexes and decodes them with decode_index.py (written from docs/formats.md only);
every peptide, mass, flank and protein list must equal what PeptideWindow reads.

Usage: format_decoder_test.py BIN_DIR
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RESIDUES = "ACDEFGHIKLMNPQRSTVWY"


def write_fasta(path):
    """Proteins that exercise the page's rules: shared peptides, initiator M, soft-masked and
    wrapped sequence lines, a closing '*', blanks inside a line, an X."""
    rng = random.Random(31)
    shared = "".join(rng.choice(RESIDUES) for _ in range(40)) + "K"
    with open(path, "w") as f:
        for i in range(1500):
            seq = ("M" if i % 3 == 0 else "") + "".join(rng.choice(RESIDUES) for _ in range(rng.randint(50, 400)))
            if i % 7 == 0:
                seq = seq[:20] + "K" + shared + seq[20:]
            if i % 11 == 0:
                seq = seq[:30] + "X" + seq[30:]
            if i % 5 == 0:
                seq = seq[:10].lower() + seq[10:]
            f.write(f">sp|Q{i:05d}|PROT{i}\tprotein {i}\n")
            for j in range(0, len(seq), 60):
                line = seq[j:j + 60]
                f.write((line[:5] + " " + line[5:] if i % 13 == 0 else line) + "\n")
            if i % 17 == 0:
                f.write("*\n")


def listing(cmd, cwd, cut_lists=False):
    out = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"{' '.join(cmd)} failed ({out.returncode}):\n{out.stderr}")
    rows = [line.split() for line in out.stdout.splitlines()
            if line.split() and line.split()[0].isdigit() and "peptide(s)" not in line]
    if cut_lists:  # PeptideWindow names a peptide's first five proteins and counts the rest
        rows = [row[:8] + [f"(+{len(row) - 8})"] if len(row) > 8 else row for row in rows]
    return rows


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    failures = 0
    builds = [("main index, several ranges, mass-to-peptide pair", ["--mass2pep", "--memory", "1", "--missed", "3"]),
              ("average masses", ["--average", "--missed", "1", "--name", "avg"]),
              ("peptide-only", ["--peptide-only", "--name", "pep"])]
    with tempfile.TemporaryDirectory() as work:
        write_fasta(os.path.join(work, "db.fasta"))
        for what, options in builds:
            subprocess.run([os.path.join(bin_dir, "IndexBuild"), "--quiet", "--threads", "2", *options, "db.fasta"],
                           cwd=work, check=True, capture_output=True)
            stem = "db" + (f".{options[options.index('--name') + 1]}" if "--name" in options else "")
            meta = f"{stem}.Trypsin.{'avrg' if '--average' in options else 'mono'}.meta"
            lo, hi = "400", "10000"
            ours = listing([sys.executable, os.path.join(HERE, "decode_index.py"), meta, lo, hi], work, cut_lists=True)
            theirs = listing([os.path.join(bin_dir, "PeptideWindow"), "--limit", "100000000", meta, lo, hi], work)
            if ours != theirs or not ours:
                failures += 1
                diff = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b), min(len(ours), len(theirs)))
                print(f"{what}: the decoder and PeptideWindow differ at line {diff} "
                      f"({len(ours)} and {len(theirs)} lines):\n  {ours[diff:diff + 1]}\n  {theirs[diff:diff + 1]}")
            else:
                with open(os.path.join(work, meta + ".txt")) as f:
                    ranges = next(line.split()[-1] for line in f if line.startswith("dat_num"))
                print(f"{what}: {len(ours)} peptides of {ranges} range(s) decoded as PeptideWindow reads them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
