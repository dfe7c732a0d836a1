#!/usr/bin/env bash
# The demo's build of DB.fasta as cluster jobs: Snakemake submits the plan, one job per mass range
# and the finish to a one-node Slurm cluster started here, and the index is compared with the
# one-process build's.
set -euo pipefail
BUILD_DIR=$1; DEMO_DIR=$2; DB_GZ=$3
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ABS_BIN=$(cd "$BUILD_DIR/bin" && pwd)
OPTIONS="--mass2pep --memory 32"     # 32 MiB a range: three ranges, three jobs
mkdir -p "$DEMO_DIR"
DEMO=$(cd "$DEMO_DIR" && pwd)
rm -rf "$DEMO/one" "$DEMO/cluster" "$DEMO/work" "$DEMO/slurm"
mkdir -p "$DEMO/one" "$DEMO/cluster" "$DEMO/slurm"
now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "(%.2f s)\n", b - a }'; }

. "$ROOT/workflows/local-slurm.sh"
trap slurm_local_stop EXIT
echo "== Step 1: a one-node Slurm cluster on this machine (munged, slurmctld, slurmd; $DEMO/slurm)"
slurm_local_start "$DEMO/slurm" || { echo "   The cluster cannot start here: $SLURM_LOCAL_WHY" >&2; exit 1; }
sinfo | sed 's/^/   /'
echo

gzip -dc "$DB_GZ" > "$DEMO/cluster/DB.fasta"
cp "$DEMO/cluster/DB.fasta" "$DEMO/one/DB.fasta"
echo "== Step 2: IndexBuild $OPTIONS DB.fasta through Snakemake, every job submitted with sbatch"
cat > "$DEMO/config.yaml" <<CONF
database: $DEMO/cluster/DB.fasta
options: "$OPTIONS"
work: $DEMO/work
bin: $ABS_BIN
range_threads: 1
range_mem_mb: 500
CONF
sed 's/^/     /' "$DEMO/config.yaml"
t=$(now)
# CI=true: Snakemake polls Slurm every second rather than every ten.
(cd "$DEMO" && CI=true snakemake -s "$ROOT/workflows/Snakefile" --configfile config.yaml \
    --profile "$ROOT/workflows/profiles/slurm" --jobs 4 --latency-wait 5 --quiet rules --nocolor) </dev/null 2>&1 |
    grep -E '^(Submitted|Finished|Job stats|job |-|plan|range|finish|all|total|Error|  )' | sed 's/^/   /' || true
[ -e "$DEMO/work/finished.txt" ] || { echo "   The workflow failed; its logs are in $DEMO/work/logs" >&2; exit 1; }
echo "   $(took "$t") through Slurm; the range jobs' logs: $DEMO/work/logs"
echo

echo "== Step 3: the same build in one process"
t=$(now)
(cd "$DEMO/one" && "$ABS_BIN/IndexBuild" $OPTIONS --quiet DB.fasta | grep -E '^(ranges|peptides|files)' | sed 's/^/   /')
echo "   $(took "$t")"
echo

echo "== Step 4: the two indexes, file by file and as a search program reads them"
n=0
for f in $(cd "$DEMO/one" && ls DB.Trypsin.* | sort); do
    cmp -s "$DEMO/one/$f" "$DEMO/cluster/$f" || { echo "   $f differs" >&2; exit 1; }
    n=$((n + 1))
done
[ "$(cd "$DEMO/cluster" && ls DB.Trypsin.* | wc -l)" = "$n" ] || { echo "   the file lists differ" >&2; exit 1; }
echo "   $n files, byte-identical: $(cd "$DEMO/one" && ls DB.Trypsin.* | tr '\n' ' ')"
"$ABS_BIN/PeptideWindow" --limit 3 "$DEMO/cluster/DB.Trypsin.mono.meta" 1000.45 1000.455 > "$DEMO/cluster.window"
"$ABS_BIN/PeptideWindow" --limit 3 "$DEMO/one/DB.Trypsin.mono.meta" 1000.45 1000.455 > "$DEMO/one.window"
sed 's/^/   /' "$DEMO/cluster.window"
cmp -s "$DEMO/cluster.window" "$DEMO/one.window" && echo "   The one-process index reads the same."
