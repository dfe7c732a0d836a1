#!/usr/bin/python3
"""Checks every `digest` example of docs/digestion.md against what IndexBuild indexes.

Usage: digestion_examples.py PAGE BIN_DIR
Each example is built into a fresh folder and read back with IndexPeek, so the page states what
the programs do, not what the page's author thought they do.
"""
import glob
import os
import shlex
import subprocess
import sys
import tempfile


def parse_examples(text):
    """Yields (line number, options, fasta text, expected rows) per ```digest block."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        if lines[i].strip() != "```digest":
            i += 1
            continue
        start = i + 1
        block = []
        i += 1
        while i < len(lines) and lines[i].strip() != "```":
            block.append(lines[i])
            i += 1
        if i == len(lines):
            raise SystemExit(f"line {start}: digest block without its closing ```")
        i += 1
        body = [l for l in block if l.strip() and not l.startswith("#")]
        if not body or not body[0].startswith("$ IndexBuild"):
            raise SystemExit(f"line {start}: a digest block starts with '$ IndexBuild OPTIONS'")
        options = shlex.split(body[0][len("$ IndexBuild"):])
        fasta = [l for l in body[1:] if l.startswith(">") or (l.strip().isalpha() and " " not in l.strip())]
        rows = []
        for l in body[1 + len(fasta):]:
            parts = l.split()
            if len(parts) != 3:
                raise SystemExit(f"line {start}: expected 'mass peptide missed', got {l!r}")
            rows.append((f"{float(parts[0]):.5f}", parts[1], int(parts[2])))
        if not fasta or not fasta[0].startswith(">"):
            raise SystemExit(f"line {start}: a digest block needs a FASTA protein after the options")
        yield start, options, "\n".join(fasta) + "\n", rows


def indexed_peptides(bin_dir, options, fasta):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "p.fasta"), "w") as f:
            f.write(fasta)
        build = subprocess.run([os.path.join(bin_dir, "IndexBuild"), "--quiet", "--threads", "1", *options, "p.fasta"],
                               cwd=work, capture_output=True, text=True)
        if build.returncode != 0:
            raise AssertionError(f"IndexBuild failed ({build.returncode}): {build.stderr}")
        metas = glob.glob(os.path.join(work, "*.meta"))
        assert len(metas) == 1, metas
        with open(os.path.join(work, "q.pquery"), "w") as f:
            f.write("[query]\npath = ./\nmeta_name = %s\nresult_file = out.txt\nmin_mass = 0\nmax_mass = 20000\n"
                    "show_mass = 1\nshow_sq = 1\nshow_sq_ex = 1\nshow_len = 1\nshow_cleave_site = 1\nshow_pep2pro = 0\n" % os.path.basename(metas[0]))
        peek = subprocess.run([os.path.join(bin_dir, "IndexPeek"), "q.pquery"], cwd=work, capture_output=True,
                              text=True, stdin=subprocess.DEVNULL)
        if peek.returncode != 0:
            raise AssertionError(f"IndexPeek failed ({peek.returncode}): {peek.stderr}")
        rows = []
        with open(os.path.join(work, "out.txt")) as f:
            next(f)  # the column names
            for line in f:
                cols = [c for c in line.rstrip("\n").split("\t") if c]
                # Mass, SQ (with flanks), Len, Miss
                rows.append((f"{float(cols[0]):.5f}", cols[1], int(cols[3])))
        return rows


def main():
    page, bin_dir = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(page) as f:
        examples = list(parse_examples(f.read()))
    if not examples:
        raise SystemExit(f"{page}: no digest examples found")
    failures = 0
    for line, options, fasta, expected in examples:
        got = indexed_peptides(bin_dir, options, fasta)
        if got != expected:
            failures += 1
            print(f"{page}:{line}: IndexBuild {' '.join(options)} on {fasta.split()[-1]}")
            print("  the page says:\n" + "".join(f"    {m}  {p}  {j}\n" for m, p, j in expected), end="")
            print("  the index holds:\n" + "".join(f"    {m}  {p}  {j}\n" for m, p, j in got), end="")
    print(f"{len(examples) - failures} of {len(examples)} examples hold")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
