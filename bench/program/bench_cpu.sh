#!/usr/bin/env bash
# CPU of the whole program over 10 s of a manual presentation (left, 1000 Hz),
# per thread too, against sox's play giving the same 10 s tone through the same
# ALSA default device. Context switches are printed beside the CPU: on a
# virtual machine each one costs tens of microseconds, and they make up most
# of both figures.
#     bench/program/bench_cpu.sh
set -uo pipefail
source "$(dirname "$0")/common.sh"

build_program || exit 1
trap stop_servers EXIT
start_servers || exit 1

# tid, comm, CPU ms and context switches of every thread of the program.
thread_cpu() {
  local task
  for task in /proc/"$app_pid"/task/*; do
    echo "${task##*/} $(cat "$task/comm" 2>/dev/null | tr ' ' _) $(cpu_ms "$task/stat") $(switches "$task/status")"
  done
}

# tid and role of the program's own threads, read off their stacks by gdb (if
# installed); the window thread is the process's first.
thread_roles() {
  echo "$app_pid window"
  command -v gdb >/dev/null || return 0
  gdb -batch -ex "thread apply all bt" -p "$app_pid" 2>/dev/null | awk -v pid="$app_pid" '
    /^Thread [0-9]+ .*LWP [0-9]+/ { match($0, /LWP [0-9]+/); tid = substr($0, RSTART + 4, RLENGTH - 4) }
    tid == pid { next }
    /CAlsaWaveDevice/ { role[tid] = "device" }
    /CStereoSynthesis/ { role[tid] = "render" }
    /CTimerService/ { role[tid] = "timer" }
    END { for (t in role) print t, role[t] }'
}

start_program
wait_for_window || exit 1
sleep 1
threads_before=$(thread_cpu)
before=$(cpu_ms "/proc/$app_pid/stat")
switches_before=$(echo "$threads_before" | awk '{ n += $4 } END { print n }')
click_control manual 3
sleep 10
after=$(cpu_ms "/proc/$app_pid/stat")
threads_after=$(thread_cpu)
switches_after=$(echo "$threads_after" | awk '{ n += $4 } END { print n }')
roles=$(thread_roles | LC_ALL=C sort)
click_control manual 3
close_program
program_ms=$((after - before))

echo "== Program, 10 s of manual presentation =="
echo "whole process: $program_ms ms, $((switches_after - switches_before)) context switches (threads alive at both ends)"
echo "per thread (tid, name, role, CPU, context switches; threads that ended meanwhile count in the whole CPU figure only):"
LC_ALL=C join -a 1 -e 0 -o 1.1,1.2,1.3,1.4,2.3,2.4 <(echo "$threads_after" | LC_ALL=C sort) \
  <(echo "$threads_before" | LC_ALL=C sort) |
  LC_ALL=C join -a 1 -e - -o 1.1,1.2,1.3,1.4,1.5,1.6,2.2 - <(echo "$roles") |
  awk '{ printf "  %-8s %-16s %-7s %5d ms %6d switches\n", $1, $2, $7, $3 - $5, $4 - $6 }'

echo "== sox play, 10 s sine 1000 Hz, ALSA default =="
time_file=$(mktemp)
AUDIODRIVER=alsa /usr/bin/time -f "%U %S %w %c" -o "$time_file" play -q -n synth 10 sine 1000
play_ms=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$time_file")
play_switches=$(awk '{ print $3 + $4 }' "$time_file")
rm -f "$time_file"
echo "play: $play_ms ms, $play_switches context switches (start-up included)"
awk -v p="$program_ms" -v s="$play_ms" 'BEGIN { if (s > 0) printf "ratio program / play: %.2f\n", p / s }'
echo "== The render step's floor on this machine =="
"$wake_floor"
