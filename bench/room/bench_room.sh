#!/usr/bin/env bash
# What listening to the room costs, at 44100 and 48000 Hz, on a private sound
# server whose room plays pink noise. Needs a build with the tests and
# benchmarks (./test.sh makes one in build/):
#     bench/room/bench_room.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
source scripts/pulse.sh
trap stop_pulse EXIT
status=0
for rate in 44100 48000; do
  start_pulse velmora_bench_room_$rate "$rate"
  "$build/bench/room/bench_room_capture" || status=1
  stop_pulse
done
exit "$status"
