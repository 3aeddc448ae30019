#!/usr/bin/env bash
# Burst periods of the real program, in samples, at 44100 and 48000 Hz, with
# both cores kept busy by two spinning processes. Needs a build with the tests
# and benchmarks (./test.sh makes one in build/):
#     bench/timing/bench_timing.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
source scripts/pulse.sh
source scripts/xvfb.sh

load=()
cleanup() {
  for pid in "${load[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_pulse
  stop_xvfb
}
trap cleanup EXIT
start_xvfb
for _ in 1 2; do
  (while :; do :; done) &
  load+=($!)
done
status=0
for rate in 44100 48000; do
  start_pulse velmora_bench_$rate "$rate"
  "$build/bench/timing/bench_burst_periods" || status=1
  stop_pulse
done
exit "$status"
