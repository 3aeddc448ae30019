#!/usr/bin/env bash
# The program as a whole: time from start to window shown (median of several
# runs), peak resident memory, and CPU while the window stands idle for 10 s.
#     bench/program/bench_program.sh [runs]
set -uo pipefail
source "$(dirname "$0")/common.sh"
runs=${1:-7}

build_program || exit 1
trap stop_servers EXIT
start_servers || exit 1

echo "== Start to window shown ($runs runs) =="
times=()
for run in $(seq "$runs"); do
  start=$(now_ms)
  start_program
  wait_for_window || exit 1
  shown=$(now_ms)
  times+=($((shown - start)))
  echo "run $run: $((shown - start)) ms"
  sleep 0.5
  close_program || echo "run $run: exit status $?"
done
printf '%s\n' "${times[@]}" | median | xargs printf 'median: %s ms\n'

echo "== Idle CPU over 10 s, window open, nothing presented =="
start_program
wait_for_window || exit 1
sleep 1
before=$(cpu_ms "/proc/$app_pid/stat")
sleep 10
after=$(cpu_ms "/proc/$app_pid/stat")
echo "idle CPU: $((after - before)) ms in 10 s"
echo "threads: $(ls /proc/$app_pid/task | wc -l)"
echo "== Peak RSS =="
echo "idle window: $(awk '/VmHWM/ { print $2, $3 }' "/proc/$app_pid/status")"
close_program

# The same, after a 5 s presentation, measured at exit.
rss_file=$(mktemp)
start_program /usr/bin/time -f %M -o "$rss_file"
wait_for_window || exit 1
click_control manual 3
sleep 5
click_control manual 3
close_program
echo "after a 5 s tone, at exit: $(cat "$rss_file") kB"
rm -f "$rss_file"
