#!/usr/bin/env bash
# Side-by-side builds of DB.fasta (mmseqs2-examples) by two IndexBuild programs, A and B
# (e.g. this tree and the main it started from, built beside it), run in turn A B A B ...
# after one warm-up each; ratios A/B are taken pair by pair, so a machine whose speed drifts
# still gives fair figures. Prints min / median / max of wall, cpu (user + system), peak RSS
# and the ratios.
# Usage: bench/build_ab.sh A_INDEXBUILD B_INDEXBUILD RUNS [IndexBuild options...]
# Options are given to both; "--threads" is dropped for B when B does not know it.
# The builds write into BENCH_DIR (default /dev/shm when there is one): on a disk, the
# write-back of one build's files slows the next build and blurs the comparison.
# Set KEEP_OLD=1 to time rebuilds over the previous run's index instead.
set -euo pipefail
A=$(realpath "$1")
B=$(realpath "$2")
RUNS=$3
shift 3
DB_GZ=/usr/share/doc/mmseqs2/example-data/DB.fasta.gz
BENCH_DIR=${BENCH_DIR:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}
WORK=$(mktemp -d "$BENCH_DIR/build_ab.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/a" "$WORK/b"
gzip -dc "$DB_GZ" > "$WORK/a/DB.fasta"
cp "$WORK/a/DB.fasta" "$WORK/b/DB.fasta"

ARGS_B=()
if "$B" --help 2>&1 | grep -q -- '--threads'; then
    ARGS_B=("$@")
else
    skip=0
    for a in "$@"; do
        if [ $skip = 1 ]; then skip=0; continue; fi
        if [ "$a" = --threads ]; then skip=1; continue; fi
        ARGS_B+=("$a")
    done
fi

one() { # program dir args... -> "wall cpu rss_mb"
    local prog=$1 dir=$2
    shift 2
    # Every build starts in a folder holding only the database, as a first build does: a
    # program that builds aside and replaces the old index last (as IndexBuild does since
    # b4ae1ac) would otherwise write all its files into fresh memory while the old ones
    # still hold theirs, and one that overwrites in place would not.
    [ "${KEEP_OLD:-0}" = 1 ] || find "$dir" -mindepth 1 ! -name DB.fasta -delete
    /usr/bin/time -f "%e %U %S %M" -o "$WORK/time.txt" "$prog" --quiet "$@" "$dir/DB.fasta" > /dev/null 2>&1
    awk '{ printf "%s %.3f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$WORK/time.txt"
}

one "$A" "$WORK/a" "$@" > /dev/null
one "$B" "$WORK/b" "${ARGS_B[@]}" > /dev/null
: > "$WORK/runs.txt"
for ((i = 0; i < RUNS; ++i)); do
    ra=$(one "$A" "$WORK/a" "$@")
    rb=$(one "$B" "$WORK/b" "${ARGS_B[@]}")
    echo "$ra $rb" >> "$WORK/runs.txt"
done
if ! cmp -s <(cd "$WORK/a" && cat $(ls DB.*.dat | sort)) <(cd "$WORK/b" && cat $(ls DB.*.dat | sort)); then
    echo "note: the range files of A and B differ"
fi

python3 - "$WORK/runs.txt" "$*" "$RUNS" <<'EOF'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
def mmm(v):
    return "%8.3f %8.3f %8.3f" % (min(v), statistics.median(v), max(v))
print("IndexBuild --quiet %s DB.fasta, %s runs each, min / median / max" % (sys.argv[2], sys.argv[3]))
names = ["wall s", "cpu s", "peak MiB"]
for k, n in enumerate(names):
    print("  A %-9s %s" % (n, mmm([r[k] for r in rows])))
    print("  B %-9s %s" % (n, mmm([r[3 + k] for r in rows])))
for k, n in enumerate(names[:2]):
    print("  A/B %-7s %s" % (n, mmm([r[k] / r[3 + k] for r in rows])))
EOF
