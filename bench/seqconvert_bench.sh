#!/usr/bin/env bash
# SeqConvert on a real proteome: 20,000 UniProt proteins in, targets and reversed decoys out.
# Usage: bench/seqconvert_bench.sh [BUILD_DIR]
set -euo pipefail
BUILD_DIR=${1:-build}
DB_GZ=/usr/share/mmseqs2-examples/DB.fasta.gz
[ -f "$DB_GZ" ] || DB_GZ=/usr/share/doc/mmseqs2/example-data/DB.fasta.gz
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
zcat "$DB_GZ" > "$WORK/DB.fasta"
echo "input entries: $(grep -c '^>' "$WORK/DB.fasta")"
for run in 1 2 3; do
  start=$(date +%s.%N)
  "$BUILD_DIR/bin/SeqConvert" "$WORK/DB.fasta" "$WORK/out.fasta" --decoy reverse --targets-and-decoys >/dev/null
  end=$(date +%s.%N)
  printf 'run %d: %.2f s, %d entries out\n' "$run" "$(echo "$end - $start" | bc)" "$(grep -c '^>' "$WORK/out.fasta")"
done
