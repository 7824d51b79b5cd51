#!/usr/bin/env bash
# Runs one job array of Zelvo under the job runners people use, for real, and checks that every
# runner makes the same files, byte for byte, as one process making them all:
#   slurm     a Slurm job array (sbatch --wait --array) on a one-node cluster of this machine,
#             started by tools/slurm-cluster.sh (as root; skipped, with the reason, where it
#             cannot start) and stopped again if this script started it
#   xargs     xargs -P, as many tasks at once as there are processors
#   parallel  GNU parallel, installed from Debian when missing
#   tools/runners-test.sh [RUNNER...]     (all three by default)
# The program is $ZELVO (build/zelvo by default). One closing line per runner, such as
#   slurm: 12 of 12 tasks, 24 files equal to one process, 10.0 s (tasks within 3.0 s),
#     cluster up in 0.6 s   (on one line)
#   slurm: skipped: needs root to install and start the daemons
# Exit status 1 when a runner that ran failed a task or made other files; skips do not fail.
set -euo pipefail
cd "$(dirname "$0")/.."
tools=$PWD/tools

zelvo=$(realpath "${ZELVO:-build/zelvo}")
[[ -x $zelvo ]] || {
  echo "runners-test: no program at $zelvo (build it, or set ZELVO)" >&2
  exit 2
}
# The work: the tasks' command, where {} is the task's number, and one process that makes every
# task's files. Here, a world of 4 x 3 tiles, one tile a task; and the map made whole, which the
# mosaic of each runner's tiles must equal (read by GDAL, where it is installed).
tasks=12
world=(/seed=37 /sectionsize=16 /width=4 /height=3 /shade /float /tilesize=16)
task=("$zelvo" "${world[@]}" "/tile={}")
whole=("$zelvo" "${world[@]}")
map=("$zelvo" "${world[@]:0:6}")

runners=("$@")
((${#runners[@]})) || runners=(slurm xargs parallel)
work=$(mktemp -d /tmp/zelvo-runners.XXXXXX)
# Slurm's tasks start in the folder the job names, which must be one that slurmd can reach: on
# this one machine, any.
trap 'rm -rf "$work"' EXIT
failed=0

# Seconds since $1 (nanoseconds from date +%s%N), rounded to a tenth.
elapsed() {
  local ds=$((($(date +%s%N) - $1 + 50000000) / 100000000))
  echo "$((ds / 10)).$((ds % 10))"
}

# The sha256 of every file in folder $1, by name.
digests() {
  (cd "$1" && find . -type f -printf '%P\0' | sort -z | xargs -0r sha256sum)
}

mkdir -p "$work/whole" "$work/map" "$work/mosaics"
(cd "$work/whole" && "${whole[@]}" >/dev/null)
(cd "$work/map" && "${map[@]}" >/dev/null)
# The mosaics alone: a run of one tile with /vrt, its tiles' files left out.
(cd "$work/mosaics" && "${whole[@]}" /tile=0 /vrt /quiet && find . -type f ! -name '*.vrt' -delete)
files=$(find "$work/whole" -type f | wc -l)
((files > 0)) || {
  echo "runners-test: one process made no file: ${whole[*]}" >&2
  exit 1
}

# Checks what runner $1 made in $work/$1, from its tasks' lines in $work/$1.log, and prints its
# closing line with its wall time since $2, and $3 at its end.
check() {
  local name=$1 out=$work/$1 log=$work/$1.log started=$2 more=${3:-}
  local wall done=0 k first="" last=""
  wall=$(elapsed "$started")
  for ((k = 0; k < tasks; k++)); do
    if grep -qE "^task $k: exit 0," "$log"; then done=$((done + 1)); fi
  done
  # When the first task started and the last ended, from the tasks' own lines.
  read -r first last < <(sed -nE 's/^task [0-9]+: exit 0, .* from ([0-9.]+) to ([0-9.]+)$/\1 \2/p' \
    "$log" | awk 'NR == 1 || $1 < f {f = $1} NR == 1 || $2 > l {l = $2} END {if (NR) print f, l}')
  local span=""
  [[ -z $first ]] || span=" (tasks within $(awk "BEGIN {printf \"%.1f\", $last - $first}") s)"
  # The files that are missing, extra or other than one process's (diff fails when there are).
  local differ
  differ=$(diff <(digests "$work/whole") <(digests "$out") | sed -n 's/^[<>] [0-9a-f]*  //p' |
    sort -u || true)
  local mosaic
  mosaic=$(mosaic_check "$out")
  if ((done == tasks)) && [[ -z $differ && $mosaic != FAILED* ]]; then
    echo "$name: $done of $tasks tasks, $files files equal to one process, $mosaic, $wall s$span$more"
  else
    grep -E '^task [0-9]+: exit [1-9]' "$log" | sed 's/^/  /' || true
    [[ -z $differ ]] || echo "  other than one process's: ${differ//$'\n'/, }"
    echo "$name: FAILED: $done of $tasks tasks, $(echo -n "$differ" | grep -c '^' || true) files" \
      "other than one process's, $mosaic, $wall s$more"
    failed=1
  fi
}

# Whether GDAL reads the mosaics of the tiles in folder $1 as the map made whole: each mosaic's
# checksums, band by band, against those of the whole map's file of that kind.
mosaic_check() {
  command -v gdalinfo >/dev/null || {
    echo "mosaic not checked (no gdalinfo)"
    return
  }
  local folder=$1 vrt kind sums
  cp "$work/mosaics"/*.vrt "$folder/"
  for vrt in "$folder"/*.vrt; do
    kind=$(basename "$vrt" .vrt)
    sums=$(gdalinfo -checksum "$vrt" 2>&1 | grep Checksum || true)
    if [[ -z $sums || $sums != "$(gdalinfo -checksum "$work/map/$kind".* | grep Checksum)" ]]; then
      echo "FAILED: the mosaic $(basename "$vrt") is not the whole map"
      rm -f "$folder"/*.vrt
      return
    fi
  done
  rm -f "$folder"/*.vrt
  echo "mosaics equal to the whole map"
}

run_slurm() {
  local status=0 up
  up=$(bash "$tools/slurm-cluster.sh" start 2>&1) || status=$?
  if ((status == 77)); then
    echo "slurm: skipped: ${up##*slurm-cluster: }"
    return
  elif ((status != 0)); then
    echo "  ${up//$'\n'/$'\n'  }"
    echo "slurm: FAILED: tools/slurm-cluster.sh ended with status $status"
    failed=1
    return
  fi
  # "slurm-cluster: node vm idle, 2 CPUs, started in 0.6 s", or "already running".
  local cluster="cluster already running"
  [[ $up != *"started in"* ]] || cluster="cluster up in ${up##*started in }"
  mkdir -p "$work/slurm" "$work/slurm-logs"
  local started
  started=$(date +%s%N)
  # --wait returns when every task has ended, with the highest exit status of them. An array
  # that has not ended in time (five minutes by default; a node gone down) is cancelled, and its
  # tasks that did not end count as failed.
  local limit=${ZELVO_SLURM_ARRAY_SECONDS:-300} job
  status=0
  timeout "$limit" sbatch --wait --parsable --array=0-$((tasks - 1)) --chdir="$work/slurm" \
    --output="$work/slurm-logs/task-%a.log" "$tools/tile-task.sh" "${task[@]}" \
    >"$work/slurm-job" || status=$?
  job=$(head -n 1 "$work/slurm-job")
  if ((status == 124)) && [[ -n $job ]]; then
    scancel "$job" || true
    echo "  the array (job $job) had not ended after $limit s, and was cancelled"
  fi
  cat "$work/slurm-logs"/task-*.log >"$work/slurm.log" 2>/dev/null || true
  check slurm "$started" ", $cluster"
  # A cluster this script started goes again; one that was running stays.
  [[ $up == *"already running"* ]] || bash "$tools/slurm-cluster.sh" stop >/dev/null
}

run_xargs() {
  mkdir -p "$work/xargs"
  local started
  started=$(date +%s%N)
  (cd "$work/xargs" && seq 0 $((tasks - 1)) |
    xargs -P "$(nproc)" -I{} "$tools/tile-task.sh" --task={} "${task[@]}") \
    >"$work/xargs.log" 2>&1 || true
  check xargs "$started"
}

run_parallel() {
  # Debian's moreutils has a parallel of its own, which takes other options.
  if ! parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
    if ((EUID != 0)) || ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends parallel; } >"$work/apt.log" 2>&1; then
      echo "parallel: skipped: GNU parallel is missing and could not be installed"
      return
    fi
  fi
  mkdir -p "$work/parallel"
  local started
  started=$(date +%s%N)
  # --will-cite: the notice that asks to cite GNU parallel, read once, need not stop a test; -q
  # passes each argument as it is, where parallel would otherwise hand the line to a shell.
  (cd "$work/parallel" && parallel --will-cite -q -j "$(nproc)" "$tools/tile-task.sh" --task={} \
    "${task[@]}" ::: $(seq 0 $((tasks - 1)))) >"$work/parallel.log" 2>&1 || true
  check parallel "$started"
}

for runner in "${runners[@]}"; do
  case $runner in
    slurm) run_slurm ;;
    xargs) run_xargs ;;
    parallel) run_parallel ;;
    *)
      echo "runners-test: no runner '$runner' (slurm, xargs, parallel)" >&2
      exit 2
      ;;
  esac
done
exit "$failed"
