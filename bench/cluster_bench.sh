#!/usr/bin/env bash
# The build split into jobs, measured: one-process builds against the Snakemake workflow
# (workflows/Snakefile, on this machine), per-job times, and plans of large databases.
#   cluster_bench.sh BIN_DIR SECTION [RUNS]
# SECTION:
#   scale   synthetic databases at 1x, 4x, 16x DB.fasta (bench/synth_db.py), tryptic, --memory 64:
#           one process (--threads 2) and the workflow (--cores 2, two 1-thread range jobs at once),
#           wall time and peak memory (the workflow's: its largest job), and the growth exponent
#   semi8   DB.fasta semi-specific in 8 ranges: the workflow against one process --threads 2
#   sim16   DB.fasta semi-specific in 16 ranges, every job timed alone with one thread: plan +
#           slowest range + finish (16 nodes, one range each) against one process --threads 1
#   wheat   the plan of a wheat-size target+decoy database (100 M residues), non-specific 6-40
#   wheat16 the same database at 1/16, built through the workflow; per-job times
#   wheatrange  the largest range job of the wheat-size plan, timed alone (one thread)
# RANGE_THREADS (default 1): threads of each range job in the workflow sections; RANGES_PER_JOB
# (default 1): ranges each range job builds in turn.
# Figures: min / median / max over RUNS (default 3). BENCH_DIR (default /tmp) holds the files.
set -euo pipefail
BIN=$(cd "$1" && pwd); SECTION=$2; RUNS=${3:-3}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
DB_GZ=/usr/share/doc/mmseqs2/example-data/DB.fasta.gz
WORK=$(mktemp -d "${BENCH_DIR:-/tmp}/cluster_bench.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
SNAKEMAKE=$(command -v snakemake)
cd "$WORK"   # the builds' step logs land here

# A wrapper IndexBuild that appends "wall_s peak_kb arguments" of every job to $WORK/jobs.
mkdir "$WORK/bin"
cat > "$WORK/bin/IndexBuild" <<WRAP
#!/bin/sh
exec /usr/bin/time -a -o "$WORK/jobs" -f "%e %M \$*" "$BIN/IndexBuild" "\$@"
WRAP
chmod +x "$WORK/bin/IndexBuild"

stats() {  # numbers on stdin -> "min / median / max"
    sort -g | awk '{ v[NR] = $1 } END { printf "%.2f / %.2f / %.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

timed() {  # OUT_VAR_PREFIX CMD...: wall seconds and peak MB of one run
    /usr/bin/time -o "$WORK/t" -f "%e %M" "${@:2}" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; return 1; }
    read -r w m < "$WORK/t"
    printf -v "${1}_wall" %s "$w"; printf -v "${1}_mb" %s "$((m / 1024))"
}

clean_index() { find "$(dirname "$1")" -maxdepth 1 -type f ! -name "$(basename "$1")" -delete; }

one_process() {  # DB THREADS OPTIONS...: a clean one-process build, timed
    local db=$1 th=$2; shift 2
    clean_index "$db"
    timed ONE "$BIN/IndexBuild" "$@" --threads "$th" --quiet "$db"
}

workflow() {  # DB CORES RANGE_THREADS OPTIONS: a clean workflow run; WF_wall, WF_mb (largest job)
    local db=$1 cores=$2 rth=$3 opts=$4
    clean_index "$db"; rm -rf "$WORK/wf" "$WORK/jobs"; mkdir "$WORK/wf"
    cat > "$WORK/wf/config.yaml" <<CONF
database: $db
options: "$opts"
work: $WORK/wf/work
bin: $WORK/bin
plan_threads: $cores
range_threads: $rth
ranges_per_job: ${RANGES_PER_JOB:-1}
CONF
    local t0; t0=$(date +%s.%N)
    (cd "$WORK/wf" && "$SNAKEMAKE" -s "$ROOT/workflows/Snakefile" --configfile config.yaml --cores "$cores" \
        --quiet all --nocolor) </dev/null >"$WORK/wf/log" 2>&1 || { tail -30 "$WORK/wf/log" >&2; return 1; }
    WF_wall=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
    WF_mb=$(awk '{ if ($2 > m) m = $2 } END { print int(m / 1024) }' "$WORK/jobs")
}

db_fasta() { gzip -dc "$DB_GZ" > "$WORK/DB.fasta"; echo "$WORK/DB.fasta"; }

section_scale() {
    local opts="--memory 64" s db
    echo "scale | residues | ranges | one process --threads 2: wall s, peak MB | workflow --cores 2: wall s, largest job MB"
    for s in 1 4 16; do
        mkdir -p "$WORK/s$s"; db=$WORK/s$s/synth.fasta
        /usr/bin/python3 "$ROOT/bench/synth_db.py" "$DB_GZ" "$s" "$db" >/dev/null
        local ow="" om="" ww="" wm="" r
        for r in $(seq "$RUNS"); do
            one_process "$db" 2 $opts; ow="$ow $ONE_wall"; om="$om $ONE_mb"
            workflow "$db" 2 1 "$opts"; ww="$ww $WF_wall"; wm="$wm $WF_mb"
        done
        local ranges; ranges=$(grep -c -- '^[0-9.]* [0-9]* --range' "$WORK/jobs")
        echo "${s}x | $(grep -v '>' "$db" | tr -d '\n' | wc -c) | $ranges | $(tr ' ' '\n' <<<"$ow" | grep . | stats), $(tr ' ' '\n' <<<"$om" | grep . | stats) | $(tr ' ' '\n' <<<"$ww" | grep . | stats), $(tr ' ' '\n' <<<"$wm" | grep . | stats)"
        rm -rf "$WORK/s$s"
    done
}

section_semi8() {
    local db opts="--cleave-way semi --memory 144" r ow="" ww="" ratio=""
    db=$(db_fasta)
    for r in $(seq "$RUNS"); do
        one_process "$db" 2 $opts; ow="$ow $ONE_wall"
        workflow "$db" 2 "${RANGE_THREADS:-1}" "$opts"; ww="$ww $WF_wall"
        ratio="$ratio $(awk -v a="$WF_wall" -v b="$ONE_wall" 'BEGIN { printf "%.3f", a / b }')"
    done
    echo "DB.fasta $opts: $(grep -c -- ' --range' "$WORK/jobs") ranges"
    echo "one process --threads 2, wall s:          $(tr ' ' '\n' <<<"$ow" | grep . | stats)"
    echo "workflow --cores 2 (${RANGE_THREADS:-1}-thread jobs), wall s: $(tr ' ' '\n' <<<"$ww" | grep . | stats)"
    echo "workflow / one process, run by run:       $(tr ' ' '\n' <<<"$ratio" | grep . | stats)"
}

section_sim16() {
    # SIM_MEMORY (default 72: 16 ranges) sets the ranges; with more than 16, node j builds ranges
    # j, j + 16, ... in one job, as the workflow deals them out.
    local db opts="--cleave-way semi --memory ${SIM_MEMORY:-72}" r plan k n ow="" cp="" ratio=""
    db=$(db_fasta)
    for r in $(seq "$RUNS"); do
        one_process "$db" 1 $opts; ow="$ow $ONE_wall"
        clean_index "$db"; rm -rf "$WORK/p"; mkdir "$WORK/p"; plan=$WORK/p/plan.json
        timed PLAN "$BIN/IndexBuild" --plan "$plan" $opts --threads 1 "$db"
        n=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["ranges"]))' "$plan")
        local slowest=0 sum=0
        for k in $(seq 0 $(( (n < 16 ? n : 16) - 1 ))); do
            timed R "$BIN/IndexBuild" --range "$(seq "$k" 16 $((n - 1)) | paste -sd,)" --plan "$plan" --threads 1
            slowest=$(awk -v a="$slowest" -v b="$R_wall" 'BEGIN { print (b > a) ? b : a }')
            sum=$(awk -v a="$sum" -v b="$R_wall" 'BEGIN { print a + b }')
        done
        timed FIN "$BIN/IndexBuild" --finish --plan "$plan"
        local c; c=$(awk -v p="$PLAN_wall" -v s="$slowest" -v f="$FIN_wall" 'BEGIN { printf "%.2f", p + s + f }')
        echo "run $r: $n ranges; plan $PLAN_wall s, slowest node $slowest s (all nodes $sum s), finish $FIN_wall s; one process $ONE_wall s"
        cp="$cp $c"; ratio="$ratio $(awk -v a="$c" -v b="$ONE_wall" 'BEGIN { printf "%.3f", a / b }')"
    done
    echo "one process --threads 1, wall s:           $(tr ' ' '\n' <<<"$ow" | grep . | stats)"
    echo "16 nodes: plan + slowest range + finish, s: $(tr ' ' '\n' <<<"$cp" | grep . | stats)"
    echo "critical path / one process:               $(tr ' ' '\n' <<<"$ratio" | grep . | stats)"
}

WHEAT_OPTS="--cleave-way non --flow tag --min-len 6 --max-len 40 --memory 4095"
# 100 M residues with decoys: 50 M target residues, 5.52 times DB.fasta's 9.06 M.
section_wheat() {
    local db=$WORK/wheat.fasta
    /usr/bin/python3 "$ROOT/bench/synth_db.py" "$DB_GZ" 5.52 "$db" --decoys
    timed PLAN "$BIN/IndexBuild" --plan "$WORK/wheat.json" $WHEAT_OPTS --threads 2 "$db" || true
    echo "plan: $PLAN_wall s, $PLAN_mb MB (IndexBuild --plan ... $WHEAT_OPTS --threads 2)"
    cat "$WORK/err"
    [ -f "$WORK/wheat.json" ] && summarize_plan "$WORK/wheat.json"
}

summarize_plan() {
    /usr/bin/python3 - "$1" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
r = p["ranges"]
print(f"ranges {len(r)}; peptides {sum(x['peptides'] for x in r):,}; bytes {sum(x['bytes'] for x in r):,}"
      f" (largest range {max(x['bytes'] for x in r):,})")
for l in p["limits"]:
    print(f"limit {l['name']}: {l['figure']:,} of {l['maximum']:,} ({100 * l['figure'] / l['maximum']:.1f} %)")
PY
}

section_wheat16() {
    local db=$WORK/w16/wheat16.fasta
    mkdir -p "$WORK/w16"
    /usr/bin/python3 "$ROOT/bench/synth_db.py" "$DB_GZ" 0.345 "$db" --decoys
    workflow "$db" 2 1 "$WHEAT_OPTS"
    summarize_plan "$WORK/wf/work/plan.json" 2>/dev/null || true
    echo "workflow --cores 2: $WF_wall s wall, largest job $WF_mb MB; jobs (wall s, peak KB, arguments):"
    sed "s|$WORK|W|g" "$WORK/jobs"
    ls -l "$(dirname "$db")" | awk '{ s += $5 } END { printf "index and database: %.2f GB\n", s / 1e9 }'
}

section_wheatrange() {  # one range job of the wheat-size plan, the largest, timed alone
    local db=$WORK/wheat.fasta k
    /usr/bin/python3 "$ROOT/bench/synth_db.py" "$DB_GZ" 5.52 "$db" --decoys >/dev/null
    timed PLAN "$BIN/IndexBuild" --plan "$WORK/wheat.json" $WHEAT_OPTS --threads 1 "$db"
    echo "plan --threads 1: $PLAN_wall s, $PLAN_mb MB"
    k=$(/usr/bin/python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["ranges"]; print(max(r, key=lambda x: x["bytes"])["k"])' "$WORK/wheat.json")
    timed R "$BIN/IndexBuild" --range "$k" --plan "$WORK/wheat.json" --threads 1
    echo "range $k (the largest) --threads 1: $R_wall s, $R_mb MB"
}

"section_$SECTION"
