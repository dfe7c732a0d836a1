#!/usr/bin/env bash
# The demo: the system's real job on a real proteome, as far as it is built.
set -euo pipefail
BUILD_DIR=$1; DEMO_DIR=$2; DB_GZ=$3
BIN=$BUILD_DIR/bin
SHARE=$(cd "$(dirname "$0")/../share" && pwd)
mkdir -p "$DEMO_DIR"

echo "== Residue masses of real tryptic peptides (built-in table)"
PEPTIDES="SAMPLER LVNELTEFAK HLVDEPQNLIK YLYEIAR AEFVEVTK"
"$BIN/PepMass" $PEPTIDES
echo
echo "== The same with the shipped aa.ini ($SHARE/aa.ini): identical, it is the built-in table written out"
"$BIN/PepMass" --aa "$SHARE/aa.ini" $PEPTIDES
echo
echo "== With carbamidomethyl cysteine (C = 160.03065) from an edited copy of aa.ini"
sed 's/^C=Cys Cysteine [^ ]* [^ ]*/C=Cys Cysteine_CAM 160.03065 160.1598/' "$SHARE/aa.ini" > "$DEMO_DIR/aa_cam.ini"
"$BIN/PepMass" CAMPLER
"$BIN/PepMass" --aa "$DEMO_DIR/aa_cam.ini" CAMPLER
