#!/usr/bin/env bash
# The demo: the system's real job on a real proteome, as far as it is built.
set -euo pipefail
BUILD_DIR=$1; DEMO_DIR=$2; DB_GZ=$3
BIN=$BUILD_DIR/bin
ABS_BIN=$(cd "$BIN" && pwd)
SHARE=$(cd "$(dirname "$0")/../share" && pwd)
mkdir -p "$DEMO_DIR"

PEPTIDES="SAMPLER LVNELTEFAK HLVDEPQNLIK YLYEIAR AEFVEVTK CAMPLER"
echo "== Residue masses of real tryptic peptides, built-in table"
"$ABS_BIN/PepMass" $PEPTIDES
echo
echo "== The same after loading the shipped aa.ini (the built-in table written out: no change)"
"$ABS_BIN/PepMass" --aa "$SHARE/aa.ini" $PEPTIDES
echo
echo "== With an edited copy of aa.ini: carbamidomethyl cysteine (C = 160.03065 Da)"
sed 's/^C=Cys Cysteine [^ ]* [^ ]*/C=Cys Cysteine_CAM 160.03065 160.1598/' "$SHARE/aa.ini" > "$DEMO_DIR/aa_cam.ini"
"$ABS_BIN/PepMass" --aa "$DEMO_DIR/aa_cam.ini" CAMPLER
echo

echo "== Tryptic peptide index of $DB_GZ (20,000 UniProt proteins)"
gzip -dc "$DB_GZ" > "$DEMO_DIR/DB.fasta"
# Step logs and text dumps go to the current directory: keep them in the demo folder.
(cd "$DEMO_DIR" && "$ABS_BIN/IndexBuild" --quiet --mass2pep DB.fasta)
echo
echo "== The index's meta file, as text ($DEMO_DIR/DB.Trypsin.mono.meta.txt)"
cat "$DEMO_DIR/DB.Trypsin.mono.meta.txt"
echo
echo "== Reading the index back as a search program does: peptides of 1000.450-1000.455 Da"
"$ABS_BIN/PeptideWindow" --mmap --limit 10 "$DEMO_DIR/DB.Trypsin.mono.meta" 1000.450 1000.455
echo
echo "== The same window through the mass-to-peptide index (first identifier of each mass, then its run)"
"$ABS_BIN/PeptideWindow" --mmap --mass2pep --limit 10 "$DEMO_DIR/DB.Trypsin.mono.meta" 1000.450 1000.455
