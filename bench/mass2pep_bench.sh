#!/usr/bin/env bash
# Mass-to-peptide index figures on DB.fasta of mmseqs2-examples:
# writing time against the peptide-index build, writer memory on the
# semi-specific index, and 1-Da window queries with both readers.
# Usage: bench/mass2pep_bench.sh BUILD_DIR [WORK_DIR]
set -euo pipefail
# Benchmarks are built only on request (BENCH=ON).
cmake -S "$(dirname "$0")/.." -B "$1" -DBENCH=ON >/dev/null
cmake --build "$1" -j2 --target mass2pep_bench IndexBuild >/dev/null
BIN=$(cd "$1/bin" && pwd)
WORK=${2:-/tmp/mass2pep_bench}
DB_GZ=/usr/share/doc/mmseqs2/example-data/DB.fasta.gz
mkdir -p "$WORK/tryptic" "$WORK/semi"
gzip -dc "$DB_GZ" > "$WORK/tryptic/DB.fasta"
cp "$WORK/tryptic/DB.fasta" "$WORK/semi/DB.fasta"

echo "== tryptic index: build alone, then build with --mass2pep (5 runs each)"
cd "$WORK/tryptic"
for i in 1 2 3 4 5; do
  "$BIN/IndexBuild" --quiet DB.fasta | sed -n 's/^time *//p' | tr '\n' ' '
  "$BIN/IndexBuild" --quiet --mass2pep DB.fasta | sed -n 's/^masses .*(\(.*\))/\1/p'
done | awk '{print "build " $1 " s, mass-to-peptide " $3 " s, ratio " sprintf("%.3f", $3 / $1)}'

echo "== tryptic index: writer alone (no listings), 5 runs"
for i in 1 2 3 4 5; do "$BIN/mass2pep_bench" write ./ DB.Trypsin.mono.meta | tail -1; done
echo "== tryptic index: writer with idx.txt/id.txt listings"
"$BIN/mass2pep_bench" write ./ DB.Trypsin.mono.meta --listings | tail -1
echo "== tryptic index: 1-Da windows"
"$BIN/mass2pep_bench" query ./ DB.Trypsin.mono.meta 5000

echo "== semi-specific index (3 ranges at the default budget): writer memory"
cd "$WORK/semi"
"$BIN/IndexBuild" --quiet --cleave-way semi DB.fasta | grep -E "^(ranges|peptides|time)"
for i in 1 2 3; do "$BIN/mass2pep_bench" write ./ DB.Trypsin.mono.meta | tail -1; done
