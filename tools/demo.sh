#!/usr/bin/env bash
# The demo: the system's real job on a real proteome, as far as it is built.
set -euo pipefail
BUILD_DIR=$1; DEMO_DIR=$2; DB_GZ=$3
BIN=$BUILD_DIR/bin
ABS_BIN=$(cd "$BIN" && pwd)
SHARE=$(cd "$(dirname "$0")/../share" && pwd)
mkdir -p "$DEMO_DIR"

echo "== Residue masses of real tryptic peptides (built-in table = the shipped aa.ini)"
"$ABS_BIN/PepMass" --aa "$SHARE/aa.ini" SAMPLER LVNELTEFAK HLVDEPQNLIK YLYEIAR AEFVEVTK
echo

echo "== Tryptic peptide index of $DB_GZ (20,000 UniProt proteins)"
gzip -dc "$DB_GZ" > "$DEMO_DIR/DB.fasta"
# Step logs and text dumps go to the current directory: keep them in the demo folder.
(cd "$DEMO_DIR" && "$ABS_BIN/IndexBuild" --quiet DB.fasta)
echo
echo "== The index's meta file, as text ($DEMO_DIR/DB.Trypsin.mono.meta.txt)"
cat "$DEMO_DIR/DB.Trypsin.mono.meta.txt"
echo
echo "== Reading the index back as a search program does: peptides of 1000.450-1000.455 Da"
"$ABS_BIN/PeptideWindow" --mmap --limit 10 "$DEMO_DIR/DB.Trypsin.mono.meta" 1000.450 1000.455
