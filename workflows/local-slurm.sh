# A one-node Slurm cluster on this machine, from Debian's slurm-wlm and munge, for the tests and
# `make demo-cluster`. Source it, then:
#
#   trap slurm_local_stop EXIT
#   slurm_local_start SCRATCH || { echo "skipped: $SLURM_LOCAL_WHY"; exit 77; }
#
# Everything lives in SCRATCH: munge's key, socket and log, the generated slurm.conf (SLURM_CONF
# points at it, /etc/slurm is left alone), Slurm's state, spool and logs. Ports are free ones, so
# another cluster on the machine is not disturbed. slurm_local_stop stops exactly the daemons
# slurm_local_start began, by their PIDs; a watchdog does it too if the caller is killed outright.

SLURM_LOCAL_PIDS=""
SLURM_LOCAL_WHY=""
SLURM_LOCAL_WATCHDOG=""

_slurm_local_free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])'
}

_slurm_local_daemon() {  # LOG COMMAND...: started in the foreground mode, in the background
    local log=$1; shift
    "$@" </dev/null >"$log" 2>&1 &
    SLURM_LOCAL_PIDS="$SLURM_LOCAL_PIDS $!"
}

_slurm_local_fail() {
    SLURM_LOCAL_WHY=$1
    local f
    for f in "$SLURM_LOCAL_DIR"/munged.log "$SLURM_LOCAL_DIR"/ctld.log "$SLURM_LOCAL_DIR"/d.log; do
        [ -s "$f" ] && { echo "--- last lines of $f"; tail -n 5 "$f"; } >&2
    done
    return 1
}

slurm_local_start() {
    SLURM_LOCAL_DIR=$(cd "$1" && pwd) || { SLURM_LOCAL_WHY="no scratch folder $1"; return 1; }
    local missing="" c
    for c in munged slurmctld slurmd sbatch squeue scancel sinfo python3; do
        command -v "$c" >/dev/null 2>&1 || missing="$missing $c"
    done
    [ -z "$missing" ] || { SLURM_LOCAL_WHY="not installed:$missing (make deps installs slurm-wlm and munge)"; return 1; }
    [ "$(id -u)" = 0 ] || { SLURM_LOCAL_WHY="munged, slurmctld and slurmd run as root here, and this is uid $(id -u)"; return 1; }

    local dir=$SLURM_LOCAL_DIR host cpus mem ctld_port d_port
    host=$(hostname -s)
    cpus=$(nproc)
    mem=$(awk '/^MemTotal:/ { print int($2 / 1024 * 0.9) }' /proc/meminfo)
    ctld_port=$(_slurm_local_free_port) && d_port=$(_slurm_local_free_port) ||
        { SLURM_LOCAL_WHY="no free TCP port found"; return 1; }
    mkdir -p "$dir/munge" "$dir/state" "$dir/spool" && chmod 700 "$dir" "$dir/munge"
    dd if=/dev/urandom bs=1 count=1024 of="$dir/munge/munge.key" 2>/dev/null && chmod 400 "$dir/munge/munge.key"
    cat > "$dir/slurm.conf" <<CONF
ClusterName=local$$
SlurmctldHost=$host
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
AuthType=auth/munge
AuthInfo=socket=$dir/munge/socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldLogFile=$dir/ctld.log
SlurmdLogFile=$dir/d.log
SlurmctldPidFile=$dir/ctld.pid
SlurmdPidFile=$dir/d.pid
SlurmUser=root
ReturnToService=2
MpiDefault=none
NodeName=$host CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=debug Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$dir/slurm.conf

    _slurm_local_daemon "$dir/munged.out" munged --foreground --force --key-file="$dir/munge/munge.key" \
        --socket="$dir/munge/socket" --pid-file="$dir/munge/munged.pid" --log-file="$dir/munged.log" \
        --seed-file="$dir/munge/seed"
    local i
    for i in $(seq 50); do [ -S "$dir/munge/socket" ] && break; sleep 0.1; done
    [ -S "$dir/munge/socket" ] || { _slurm_local_fail "munged did not start"; return 1; }
    _slurm_local_daemon "$dir/ctld.out" slurmctld -D -f "$SLURM_CONF"
    _slurm_local_daemon "$dir/d.out" slurmd -D -f "$SLURM_CONF"
    _slurm_local_watchdog
    # The node reports idle once slurmd has registered with the controller.
    for i in $(seq 60); do
        [ "$(sinfo -h -N -o %T 2>/dev/null)" = idle ] && return 0
        local pid
        for pid in $SLURM_LOCAL_PIDS; do
            kill -0 "$pid" 2>/dev/null || { _slurm_local_fail "a Slurm daemon (PID $pid) ended at start"; return 1; }
        done
        sleep 0.5
    done
    _slurm_local_fail "the node did not become idle in 30 s (sinfo: $(sinfo -h -N -o '%T %E' 2>&1 | head -n 1))"
}

# Stops the daemons if the shell that started them is killed without running its traps.
_slurm_local_watchdog() {
    local owner=$$ pids=$SLURM_LOCAL_PIDS
    ( trap '' INT HUP
      while kill -0 "$owner" 2>/dev/null; do sleep 1; done
      kill $pids 2>/dev/null ) </dev/null >/dev/null 2>&1 &
    SLURM_LOCAL_WATCHDOG=$!
}

slurm_local_stop() {
    [ -n "$SLURM_LOCAL_PIDS" ] || return 0
    # Jobs first, while slurmd can still end their steps.
    local ids
    ids=$(squeue -h -o %i 2>/dev/null) || true
    if [ -n "$ids" ]; then
        scancel $ids 2>/dev/null || true
        local i
        for i in $(seq 20); do [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break; sleep 0.5; done
    fi
    local pid rev=""
    for pid in $SLURM_LOCAL_PIDS; do rev="$pid $rev"; done
    for pid in $rev; do   # slurmd, slurmctld, then munged
        kill "$pid" 2>/dev/null || continue
        for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        ! kill -0 "$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -z "$SLURM_LOCAL_WATCHDOG" ] || { kill "$SLURM_LOCAL_WATCHDOG" 2>/dev/null; wait "$SLURM_LOCAL_WATCHDOG" 2>/dev/null || true; }
    SLURM_LOCAL_PIDS=""
    SLURM_LOCAL_WATCHDOG=""
    return 0
}
