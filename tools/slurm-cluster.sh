#!/usr/bin/env bash
# Starts (or stops) a Slurm cluster of one node, this machine, so that a job array of Zelvo's
# tiles can be run for real by the scheduler people use on many machines. Debian, as root, with
# or without systemd: the daemons are started by hand and found again by their pid files.
#   tools/slurm-cluster.sh [start]   installs slurm-wlm and munge when missing, starts munged,
#                                    slurmctld and slurmd, and waits until the node is idle
#   tools/slurm-cluster.sh stop      stops the three daemons this script started
# A second start with the cluster running changes nothing. Exit status: 0 done; 77 the cluster
# cannot run here, with the reason on one line on standard error (the tests skip with it);
# 2 a bad argument.
set -euo pipefail

readonly conf=/etc/slurm/slurm.conf
readonly marker="# Written by Zelvo's tools/slurm-cluster.sh; stop it before removing this file."
readonly munge_pid=/run/munge/munged.pid
readonly ctld_pid=/run/slurm/slurmctld.pid
readonly slurmd_pid=/run/slurm/slurmd.pid
readonly wait_seconds=${ZELVO_SLURM_WAIT:-60}

# Says why the cluster cannot run here, on one line, and ends with the status the tests skip on.
cannot() {
  echo "slurm-cluster: $*" >&2
  exit 77
}

# Whether the process named in pid file $1 is alive.
alive() {
  [[ -s $1 ]] && kill -0 "$(cat "$1")" 2>/dev/null
}

# The state of this node as sinfo sees it ("idle", "mixed", "idle*" when slurmd has not answered
# yet, "down*", ...), empty when the controller does not answer.
node_state() {
  timeout 10 sinfo --noheader --nodes="$host" --format=%T 2>/dev/null | head -n 1 || true
}

# Whether the node takes jobs: idle, or running some (mixed) or as many as it can (allocated).
ready() {
  [[ $1 == idle || $1 == mixed || $1 == allocated ]]
}

# Ends the process named in pid file $1 and waits up to ten seconds for it to go.
end_process() {
  alive "$1" || return 0
  local pid
  pid=$(cat "$1")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
}

# Seconds since $1 (nanoseconds from date +%s%N), rounded to a tenth.
elapsed() {
  local ds=$((($(date +%s%N) - $1 + 50000000) / 100000000))
  echo "$((ds / 10)).$((ds % 10))"
}

# Stops what was started and says why the cluster cannot run, as cannot does.
give_up() {
  stop >/dev/null
  cannot "$@"
}

stop() {
  # slurmd first, so that the controller does not see its node vanish while it runs jobs.
  end_process "$slurmd_pid"
  end_process "$ctld_pid"
  end_process "$munge_pid"
  echo "slurm-cluster: stopped"
}

install_packages() {
  local missing=()
  command -v slurmctld >/dev/null || missing+=(slurmctld)
  command -v slurmd >/dev/null || missing+=(slurmd)
  command -v sbatch >/dev/null || missing+=(slurm-client)
  command -v munged >/dev/null || missing+=(munge)
  ((${#missing[@]})) || return 0
  command -v apt-get >/dev/null || cannot "${missing[*]} missing and no apt-get to install them"
  echo "slurm-cluster: installing ${missing[*]}"
  # The Debian packages start their daemons through the init system where there is one; the
  # policy script keeps them from starting there, since this script starts its own.
  local policy=/usr/sbin/policy-rc.d had_policy=0
  [[ -e $policy ]] && had_policy=1
  if ((!had_policy)); then
    # Removed again however this script ends, so that no later install is kept from its services.
    trap 'rm -f /usr/sbin/policy-rc.d' EXIT
    printf '#!/bin/sh\nexit 101\n' >"$policy"
    chmod +x "$policy"
  fi
  local status=0
  { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends slurm-wlm munge; } >/tmp/zelvo-slurm-install.log 2>&1 || status=$?
  if ((!had_policy)); then
    rm -f "$policy"
    trap - EXIT
  fi
  ((status == 0)) || cannot "apt-get could not install slurm-wlm and munge" \
    "($(tail -n 1 /tmp/zelvo-slurm-install.log))"
}

start_munge() {
  alive "$munge_pid" && return 0
  # The key every host of a cluster shares; this cluster has one host, so any random key will do.
  if [[ ! -s /etc/munge/munge.key ]]; then
    head -c 1024 /dev/urandom >/etc/munge/munge.key
  fi
  chown munge:munge /etc/munge/munge.key
  chmod 400 /etc/munge/munge.key
  # The socket's folder, which an init system would make at boot.
  install -d -o munge -g munge -m 755 /run/munge
  runuser -u munge -- munged >/dev/null 2>&1 ||
    give_up "munged did not start (/var/log/munge/munged.log)"
  munge -n </dev/null | unmunge >/dev/null 2>&1 ||
    give_up "munge cannot encode and decode a credential"
}

write_conf() {
  # The node as slurmd itself measures it, so that the controller accepts it; nproc, not every
  # processor of the machine, where this process is held to fewer.
  local memory
  memory=$(slurmd -C 2>/dev/null | sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p')
  [[ -n $memory ]] || memory=$(($(awk '/^MemTotal:/ {print $2}' /proc/meminfo) / 1024))
  mkdir -p /etc/slurm /var/lib/slurm/slurmctld /var/lib/slurm/slurmd /var/log/slurm /run/slurm
  cat >"$conf.new" <<EOF
$marker
ClusterName=zelvo
# The controller runs on this host, and runs as root: there is no slurm user to set up.
SlurmctldHost=$host
SlurmUser=root
# Hosts prove who they are with munge credentials made from the shared key.
AuthType=auth/munge
CredType=cred/munge
# Tasks are tracked through their process tree and started as they are, so that neither needs
# cgroups nor systemd.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
# Jobs take processors, not memory: as many tasks run at once as the node has processors.
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
# Start batch jobs, array tasks among them, as soon as the processors are free (the default
# waits up to three seconds to start them in batches, for large clusters).
SchedulerParameters=batch_sched_delay=0
# A node that went down (say, this cluster stopped and started again) comes back by itself.
ReturnToService=2
# Where the controller keeps its state between starts and slurmd its job scripts.
StateSaveLocation=/var/lib/slurm/slurmctld
SlurmdSpoolDir=/var/lib/slurm/slurmd
SlurmctldPidFile=$ctld_pid
SlurmdPidFile=$slurmd_pid
SlurmctldLogFile=/var/log/slurm/slurmctld.log
SlurmdLogFile=/var/log/slurm/slurmd.log
# The one node and its one partition, where every job goes.
NodeName=$host CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  mv "$conf.new" "$conf"
}

start() {
  ((EUID == 0)) || cannot "needs root to install and start the daemons"
  host=$(hostname -s)
  install_packages
  # An /etc/slurm/slurm.conf written by someone else belongs to a cluster this script must leave
  # alone; a second cluster on this host would also clash with its ports.
  if [[ -e $conf ]] && ! grep -qxF "$marker" "$conf"; then
    cannot "$conf is not this script's; leaving that cluster alone"
  fi
  local state=""
  if alive "$ctld_pid" && alive "$slurmd_pid"; then state=$(node_state); fi
  if ready "$state"; then
    echo "slurm-cluster: already running, node $host $state"
    return 0
  fi
  local started
  started=$(date +%s%N)
  start_munge
  write_conf
  if ! alive "$ctld_pid"; then
    slurmctld >/dev/null 2>&1 ||
      give_up "slurmctld did not start ($(tail -n 1 /var/log/slurm/slurmctld.log 2>/dev/null))"
  fi
  if ! alive "$slurmd_pid"; then
    slurmd >/dev/null 2>&1 ||
      give_up "slurmd did not start ($(tail -n 1 /var/log/slurm/slurmd.log 2>/dev/null))"
  fi
  while (($(date +%s%N) - started < wait_seconds * 1000000000)); do
    state=$(node_state)
    ready "$state" && break
    sleep 0.5
  done
  if ! ready "$state"; then
    give_up "node $host not idle after $wait_seconds s" \
      "(state '${state:-no answer}'; /var/log/slurm/)"
  fi
  echo "slurm-cluster: node $host $state, $(nproc) CPUs, started in $(elapsed "$started") s"
}

case ${1:-start} in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 [start|stop]" >&2
    exit 2
    ;;
esac
