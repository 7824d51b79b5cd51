#!/usr/bin/env bash
# Runs one task of a job array: a command in which every "{}" is replaced by the task's number,
# then one line saying how it ended. It is the batch script of a Slurm job array as it is, and
# runs under any other runner given the number:
#   sbatch --array=0-11 tools/tile-task.sh build/zelvo /seed={} /sectionsize=16
#   seq 0 11 | xargs -P 2 -I{} tools/tile-task.sh --task={} build/zelvo /seed={} /sectionsize=16
# The number is --task=K, else $SLURM_ARRAY_TASK_ID (Slurm), else $JOB_COMPLETION_INDEX (a
# Kubernetes Indexed Job). The closing line, on standard output:
#   task 3: exit 0, 0.21 s, from 1797151217.574 to 1797151217.784
# (seconds since 1970, so that a test can tell how the tasks overlapped). The exit status is the
# command's, so the runner sees a failed task as failed and can run it again.
#SBATCH --job-name=zelvo-tiles
#SBATCH --ntasks=1
set -uo pipefail

task=${SLURM_ARRAY_TASK_ID:-${JOB_COMPLETION_INDEX:-}}
if [[ ${1:-} == --task=* ]]; then
  task=${1#--task=}
  shift
fi
if [[ ! $task =~ ^[0-9]+$ || $# -eq 0 ]]; then
  echo "usage: $0 [--task=K] COMMAND [ARG...], {} in the arguments is the task's number;" \
    "K comes from --task, SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX" >&2
  exit 2
fi

args=()
for arg in "$@"; do args+=("${arg//\{\}/$task}"); done

start=$(date +%s%N)
"${args[@]}"
status=$?
end=$(date +%s%N)
# Nanoseconds as seconds with three decimals.
seconds() { printf '%d.%03d' $(($1 / 1000000000)) $(($1 % 1000000000 / 1000000)); }
echo "task $task: exit $status, $(seconds $((end - start))) s," \
  "from $(seconds "$start") to $(seconds "$end")"
exit "$status"
