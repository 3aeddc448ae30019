#!/usr/bin/env bash
# Runs every fuzz target side by side for SECONDS (30 unless told) and fails on
# any finding: first each kept regression input and seed once, whole, then
# fuzzing from the seeds. The corpus grows in BUILD/tests/fuzz/run/corpus and
# is kept between runs; with FUZZ_FRESH=1 (as test.sh runs it) each run starts
# from the seeds alone, since a grown corpus takes long to load (a help file
# that hangs waits out its child's 3 s). Findings land in BUILD/tests/fuzz/run/findings.
#   tests/fuzz/run_fuzzers.sh BUILD [SECONDS [TARGET...]]
# TARGET: session_csv, profile, profile_picks, settings, command_line, help_file
# (all of them unless told).
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
bin=$build/tests/fuzz
work=$bin/run
targets=(session_csv profile profile_picks settings command_line help_file)
[ $# -gt 2 ] && targets=("${@:3}")

rm -rf "$work/seeds"
mkdir -p "$work"
"$bin/velmora_fuzz_seeds" "$work/seeds" "$build/app/Velmora.chm" || exit 1

# fuzz_one TARGET: the inputs once, then the timed run; its status.
fuzz_one() {
  local target=$1 max_len=16384
  [ "$target" = help_file ] && max_len=131072
  local corpus=$work/corpus/$target findings=$work/findings/$target
  local kept=("$work/seeds/$target")
  [ -d "$here/regressions/$target" ] && kept+=("$here/regressions/$target")
  [ "${FUZZ_FRESH:-0}" = 1 ] && rm -rf "$corpus"
  mkdir -p "$corpus" "$findings"
  local inputs
  mapfile -t inputs < <(find "${kept[@]}" -type f)
  "$bin/fuzz_$target" -artifact_prefix="$findings/" "${inputs[@]}" || return 1
  "$bin/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${kept[@]}"
}

declare -A pids
for target in "${targets[@]}"; do
  fuzz_one "$target" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
  status=0
  wait "${pids[$target]}" || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$' || echo 0)
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$target: ${runs:-0} executions, no finding"
  else
    failed=1
    echo "fuzz_$target: FAILED after ${runs:-0} executions (status $status); findings in $work/findings/$target"
    grep -E 'ERROR|promise broken|SUMMARY|Test unit written' "$work/$target.log" | head -20
  fi
done
exit "$failed"
