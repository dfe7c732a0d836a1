#!/usr/bin/env bash
# Our builds against a peer, each of ours right after a peer run: rounds of
#   peer, A, peer, B, ...     (A, B: IndexBuild programs with their options)
# and each of ours divided by the peer run just before it (cpu = user + system, and wall).
# The peer churns memory (208 MB tryptic, 3 GB semi-specific for ProteoWizard's harness), so
# ours starts on memory the host has to back again: this is the arrangement the peer targets
# are measured in; back-to-back runs of ours (farm-bench --vs) are faster.
# Usage: bench/peer_rounds.sh ROUNDS 'PEER COMMAND' 'A: INDEXBUILD OPTIONS' ['B: INDEXBUILD OPTIONS' ...]
#   e.g. bench/peer_rounds.sh 5 '/tmp/pwiz/pwiz_digest DB.fasta full' \
#          'build/bin/IndexBuild --threads 1' 'build/bin/IndexBuild --threads 2'
# Each of ours builds DB.fasta (mmseqs2-examples) in a folder of its own, emptied first.
set -euo pipefail
ROUNDS=$1
PEER=$2
shift 2
DB_GZ=/usr/share/doc/mmseqs2/example-data/DB.fasta.gz
WORK=$(mktemp -d /tmp/peer_rounds.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
gzip -dc "$DB_GZ" > "$WORK/DB.fasta"
TIMES="$WORK/times.txt"
: > "$TIMES"
for ((r = 0; r < ROUNDS; r++)); do
    k=0
    for ours in "$@"; do
        (cd "$WORK" && /usr/bin/time -f "peer %U %S %e %M" -a -o "$TIMES" sh -c "$PEER" > /dev/null 2>&1)
        mkdir -p "$WORK/o$k"
        rm -f "$WORK/o$k"/DB.*
        ln -sf ../DB.fasta "$WORK/o$k/DB.fasta"
        read -r -a argv <<< "$ours"
        (cd "$WORK/o$k" && /usr/bin/time -f "o$k %U %S %e %M" -a -o "$TIMES" "${argv[@]}" --quiet DB.fasta > /dev/null 2>&1)
        k=$((k + 1))
    done
done
python3 - "$TIMES" "$@" <<'PY'
import statistics as st, sys
rows = [l.split() for l in open(sys.argv[1])]
names = sys.argv[2:]
def f(v):
    v = sorted(v)
    return f"{v[0]:.3f} / {st.median(v):.3f} / {v[-1]:.3f}"
peer = [r for r in rows if r[0] == "peer"]
print(f"peer   cpu {f([float(r[1]) + float(r[2]) for r in peer])} s   wall {f([float(r[3]) for r in peer])} s"
      f"   peak {max(int(r[4]) for r in peer) / 1024:.1f} MiB")
for k, name in enumerate(names):
    cpu, wall, rc, rw, peak = [], [], [], [], 0
    for i, r in enumerate(rows):
        if r[0] != f"o{k}":
            continue
        p = rows[i - 1]
        cpu.append(float(r[1]) + float(r[2]))
        wall.append(float(r[3]))
        rc.append(cpu[-1] / (float(p[1]) + float(p[2])))
        rw.append(wall[-1] / float(p[3]))
        peak = max(peak, int(r[4]))
    print(f"{name}\n       cpu {f(cpu)} s   wall {f(wall)} s   peak {peak / 1024:.1f} MiB"
          f"\n       /peer cpu {f(rc)}   wall {f(rw)}")
PY
