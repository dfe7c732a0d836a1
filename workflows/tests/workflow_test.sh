#!/usr/bin/env bash
# The workflow end to end: a build of tests/small.fasta through Snakemake must give the same files,
# byte for byte, as a one-process IndexBuild with the same options.
#   workflow_test.sh local BIN_DIR   Snakemake on this machine (--cores 2); also a range job that
#                                    fails once: the build stops unreadable, a rerun redoes only it
#   workflow_test.sh slurm BIN_DIR   every job through sbatch on a one-node Slurm cluster started
#                                    here (skipped, exit 77, where it cannot start)
set -uo pipefail
MODE=$1; BIN=$(cd "$2" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WORKFLOWS=$(dirname "$HERE")
OPTIONS="--cleave-way semi --memory 1 --mass2pep"   # three mass ranges and their mass-to-peptide pairs
SKIP=77

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit $SKIP; }

SNAKEMAKE=$(command -v snakemake) || skip "snakemake is not installed (make deps installs it)"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/wf-$MODE.XXXXXX") || fail "no scratch folder"
. "$WORKFLOWS/local-slurm.sh"
cleanup() { slurm_local_stop; [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$SCRATCH"; }
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

if [ "$MODE" = slurm ]; then
    mkdir "$SCRATCH/slurm"
    slurm_local_start "$SCRATCH/slurm" || skip "no one-node Slurm cluster here: $SLURM_LOCAL_WHY"
fi

# The reference: one process, in the folder the workflow builds in, then moved aside.
DB=$SCRATCH/db/small.fasta
mkdir -p "$SCRATCH/db" "$SCRATCH/ref" "$SCRATCH/run"
cp "$HERE/small.fasta" "$DB"
(cd "$SCRATCH/run" && "$BIN/IndexBuild" $OPTIONS --quiet "$DB" >/dev/null) || fail "one-process build"
find "$SCRATCH/db" -type f ! -name small.fasta -exec mv {} "$SCRATCH/ref/" \;
[ -n "$(ls "$SCRATCH/ref")" ] || fail "the one-process build wrote nothing"

# A wrapper that counts the jobs and can fail range 1 once (FAIL_RANGE_ONCE names its flag file).
mkdir "$SCRATCH/bin"
cat > "$SCRATCH/bin/IndexBuild" <<WRAP
#!/bin/sh
echo "\$*" >> "$SCRATCH/calls"
if [ -n "\${FAIL_RANGE_ONCE:-}" ] && [ "\$1 \$2" = "--range 1" ] && [ ! -e "\$FAIL_RANGE_ONCE" ]; then
    touch "\$FAIL_RANGE_ONCE"; echo "range 1 failed on purpose" >&2; exit 1
fi
if [ -n "\${HOLD_RANGE_ONCE:-}" ] && [ "\$1 \$2" = "--range 1" ] && [ ! -e "\$HOLD_RANGE_ONCE" ]; then
    echo \$\$ > "\$HOLD_RANGE_ONCE"; exec sleep 60   # until the workflow is interrupted
fi
exec "$BIN/IndexBuild" "\$@"
WRAP
chmod +x "$SCRATCH/bin/IndexBuild"
cat > "$SCRATCH/run/config.yaml" <<CONF
database: $DB
options: "$OPTIONS"
work: $SCRATCH/run/work
bin: $SCRATCH/bin
range_threads: 1
plan_mem_mb: 200
finish_mem_mb: 200
# range_mem_mb: auto, from the plan (sbatch --mem of each range job on Slurm)
CONF

run_workflow() {  # LOG [SNAKEMAKE OPTIONS]: Snakemake's output there; its exit status returned
    local log=$1; shift
    local how=(--cores 2 "$@")
    [ "$MODE" = local ] || how=(--profile "$WORKFLOWS/profiles/slurm" --jobs 4 --latency-wait 5 "$@")
    # CI=true: Snakemake then asks Slurm for its jobs' states every second instead of every ten.
    (cd "$SCRATCH/run" && CI=true timeout 100 "$SNAKEMAKE" -s "$WORKFLOWS/Snakefile" --configfile config.yaml \
        "${how[@]}" --nocolor) </dev/null >"$log" 2>&1
}

same_as_reference() {
    local want got f
    want=$(cd "$SCRATCH/ref" && ls | sort)
    got=$(cd "$SCRATCH/db" && ls | grep -vx small.fasta | sort)
    [ "$want" = "$got" ] || { diff <(echo "$want") <(echo "$got") >&2; fail "the workflow wrote other files than the one-process build"; }
    for f in $want; do cmp "$SCRATCH/ref/$f" "$SCRATCH/db/$f" || fail "$f differs from the one-process build's"; done
}

if [ "$MODE" = local ]; then
    export FAIL_RANGE_ONCE=$SCRATCH/failed-once
    run_workflow "$SCRATCH/first.log" && fail "the workflow succeeded with a failed range job"
    grep -q "range 1 failed on purpose" "$SCRATCH/first.log" || { cat "$SCRATCH/first.log"; fail "the failed job's log is not shown"; }
    ls "$SCRATCH"/db/*.meta >/dev/null 2>&1 && fail "a meta file exists after a failed range"
    # Snakemake lets the jobs that were running end: those ranges are done.
    done_first=$(sed -n 's/^--range \([02]\) .*/\1/p' "$SCRATCH/calls")
    : > "$SCRATCH/calls"
fi
run_workflow "$SCRATCH/build.log" || { cat "$SCRATCH/build.log"; fail "the workflow failed"; }
same_as_reference
[ -e "$SCRATCH/run/work/plan.parts" ] && fail "the parts folder is left after the finish"
if [ "$MODE" = local ]; then
    # The rerun after the failure builds the ranges not done, then the finish; nothing twice.
    redone=$(sed -n 's/^--range \([0-9]*\) .*/\1/p' "$SCRATCH/calls")
    [ "$(echo $done_first $redone | tr ' ' '\n' | sort | tr '\n' ' ')" = "0 1 2 " ] &&
        [ "$(grep -c '^--finish' "$SCRATCH/calls")" = 1 ] && ! grep -q '^--plan' "$SCRATCH/calls" ||
        { cat "$SCRATCH/calls"; fail "the rerun did not build exactly the ranges not done (done: $done_first)"; }
fi

# Done is done: a second run finds nothing to do.
: > "$SCRATCH/calls"
run_workflow "$SCRATCH/again.log" || { cat "$SCRATCH/again.log"; fail "the second run failed"; }
[ -s "$SCRATCH/calls" ] && { cat "$SCRATCH/calls"; fail "the second run redid jobs"; }
same_as_reference
# Several ranges a job (ranges 0 and 2, then 1): the same files.
find "$SCRATCH/db" -type f ! -name small.fasta -delete
rm -rf "$SCRATCH/run/work"
: > "$SCRATCH/calls"
run_workflow "$SCRATCH/grouped.log" --config ranges_per_job=2 || { cat "$SCRATCH/grouped.log"; fail "the workflow with 2 ranges a job failed"; }
[ "$(sed -n 's/^--range \([0-9,]*\) .*/\1/p' "$SCRATCH/calls" | sort | tr '\n' ' ')" = "0,2 1 " ] ||
    { cat "$SCRATCH/calls"; fail "2 ranges a job did not run --range 0,2 and --range 1"; }
same_as_reference
if [ "$MODE" = local ]; then
    # Ctrl-C while a range job runs: Snakemake stops it, the index stays unwritten, and the same
    # command again completes it.
    find "$SCRATCH/db" -type f ! -name small.fasta -delete
    rm -rf "$SCRATCH/run/work"
    export HOLD_RANGE_ONCE=$SCRATCH/held
    # As a terminal's Ctrl-C: SIGINT to Snakemake's whole process group, its jobs too (a job
    # started with & ignores SIGINT: env gives it back).
    (cd "$SCRATCH/run" && exec setsid env --default-signal=INT "$SNAKEMAKE" -s "$WORKFLOWS/Snakefile" --configfile config.yaml --cores 2 \
        --nocolor) </dev/null >"$SCRATCH/interrupted.log" 2>&1 &
    wf=$!
    for _ in $(seq 100); do [ -s "$HOLD_RANGE_ONCE" ] && break; sleep 0.2; done
    [ -s "$HOLD_RANGE_ONCE" ] || { kill $wf; cat "$SCRATCH/interrupted.log"; fail "range 1 never started"; }
    kill -INT -- -$wf
    for _ in $(seq 100); do kill -0 $wf 2>/dev/null || break; sleep 0.2; done
    kill -0 $wf 2>/dev/null && { kill -9 $wf; fail "Snakemake did not stop on Ctrl-C"; }
    wait $wf && fail "an interrupted workflow reported success"
    kill -0 "$(cat "$HOLD_RANGE_ONCE")" 2>/dev/null && fail "the interrupted range job is still running"
    ls "$SCRATCH"/db/*.meta >/dev/null 2>&1 && fail "a meta file exists after an interrupted build"
    run_workflow "$SCRATCH/resumed.log" || { cat "$SCRATCH/resumed.log"; fail "the run after Ctrl-C failed"; }
    same_as_reference
fi

echo "the $MODE workflow's index equals the one-process build's ($(ls "$SCRATCH/ref" | wc -l) files)"
