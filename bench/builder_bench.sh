#!/usr/bin/env bash
# Whole builds of DB.fasta (mmseqs2-examples) with IndexBuild: wall time and peak RSS.
# Usage: bench/builder_bench.sh BUILD_DIR [all]   (without "all" the two long runs are skipped)
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
DB_GZ=/usr/share/doc/mmseqs2/example-data/DB.fasta.gz
WORK=$(mktemp -d /tmp/builder_bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
gzip -dc "$DB_GZ" > "$WORK/DB.fasta"
cd "$WORK"

run() {
    local name=$1; shift
    /usr/bin/time -f "%e %M" -o time.txt "$BUILD_DIR/bin/IndexBuild" --quiet "$@" DB.fasta > out.txt
    read -r wall rss < time.txt
    local peps ranges bytes
    peps=$(grep '^peptides' out.txt | sed 's/^peptides *//')
    ranges=$(grep '^ranges' out.txt | sed 's/^ranges *\([0-9]*\).*/\1/')
    bytes=$(grep '^files' out.txt | sed 's/.*, //')
    printf '%-34s %7.2f s %8.1f MB  ranges %-3s %s, %s\n' "$name" "$wall" "$(echo "$rss/1024" | bc -l)" \
        "$ranges" "$peps" "$bytes"
}

run "specific, tag flow"              --flow tag
run "specific, sequence flow"         --flow sequence
run "specific 2 missed 7-50 600-5000" --flow tag --missed 2 --min-len 7 --max-len 50 --min-mass 600 --max-mass 5000
if [ "${2:-}" = all ]; then
    run "semi-specific, tag, 512 MiB"     --cleave-way semi --flow tag --memory 512
    run "non-specific 8-25, tag, 1024 MiB" --cleave-way non --min-len 8 --max-len 25 --min-mass 600 \
        --max-mass 5000 --memory 1024
fi
