#!/usr/bin/env bash
# IndexPeek on a real proteome (DB.fasta of mmseqs2-examples, tryptic index built by IndexBuild),
# memory-mapped readers, every column on:
#   - a 1-Da window: wall time of the whole process, start-up included;
#   - a 1000-Da window: peptides written per second of the whole process.
# Usage: bench/indexpeek_bench.sh [BUILD_DIR] [RUNS]   (RUNS timed runs after one warm-up, default 9)
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
RUNS=${2:-9}
PEEK="$BUILD_DIR/bin/IndexPeek"
DB_GZ=/usr/share/doc/mmseqs2/example-data/DB.fasta.gz
WORK=$(mktemp -d /tmp/indexpeek_bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
gzip -dc "$DB_GZ" > "$WORK/DB.fasta"
cd "$WORK"
"$BUILD_DIR/bin/IndexBuild" --quiet DB.fasta > build.txt
echo "index: $(grep '^peptides' build.txt | sed 's/^peptides *//')"

query() { # name min_mass max_mass
    printf '[query]\npath = ./\nmeta_name = DB.Trypsin.mono.meta\nresult_file = %s.txt\nmin_mass = %s\nmax_mass = %s\npep_map = 1\nPro_map = 1\n' \
        "$1" "$2" "$3" > "$1.pquery"
}

run() { # name label: min / median / max wall over RUNS runs, and the peak memory of one run
    local name=$1 label=$2 t0 t1
    "$PEEK" "$name.pquery" </dev/null >/dev/null 2>&1 || { echo "$name: IndexPeek failed" >&2; exit 1; }
    : > times.txt
    for ((i = 0; i < RUNS; i++)); do
        t0=$EPOCHREALTIME
        "$PEEK" "$name.pquery" </dev/null >/dev/null 2>&1
        t1=$EPOCHREALTIME
        echo "$t0 $t1" | awk '{printf "%.6f\n", $2 - $1}' >> times.txt
    done
    /usr/bin/time -f "%M" -o rss.txt "$PEEK" "$name.pquery" </dev/null >/dev/null 2>&1
    local peps=$(($(wc -l < "$name.txt") - 1))
    sort -n times.txt | awk -v n="$RUNS" -v p="$peps" -v name="$label" -v rss="$(cat rss.txt)" '
        { w[NR] = $1 }
        END {
            med = (n % 2) ? w[(n + 1) / 2] : (w[n / 2] + w[n / 2 + 1]) / 2
            printf "%-30s %8d peptides  wall min %6.1f  median %6.1f  max %6.1f ms  %5.2f M peptides/s  peak %.0f MB\n",
                name, p, w[1] * 1000, med * 1000, w[n] * 1000, p / med / 1e6, rss / 1024
        }'
}

query none 0 1
query narrow 1500 1501
query wide 700 1700
# The empty window is the fixed cost: start-up, opening the index and its proteins, the lookups.
run none "empty window 0-1 Da"
run narrow "1-Da window 1500-1501"
run wide "1000-Da window 700-1700"
