#!/bin/sh
# Snakemake's cluster-status command: the Slurm job's state as running, success or failed. It
# asks the controller (jobs are kept there a while after they end) and falls back on accounting;
# a job neither knows is taken as ended well, and Snakemake then checks its output files.
id=${1%%;*}
state=$(scontrol show job "$id" -o 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p')
[ -n "$state" ] || state=$(sacct -n -X -P -j "$id" -o State 2>/dev/null | head -n 1 | cut -d' ' -f1)
case "$state" in
  COMPLETED|"") echo success ;;
  PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED|REQUEUED|RESIZING|STAGE_OUT|SIGNALING) echo running ;;
  *) echo failed ;;
esac
