#!/usr/bin/env bash
# The program's command line as a person meets it in a terminal without a
# display or a sound server: --version and --help answer, a mistake exits 2 with
# a hint, and a start without a display ends with one clear line and status 1.
# Usage: command_line_test.sh PROGRAM [EXPECTED_VERSION]
set -uo pipefail
program=$1
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0

# Runs the program with nothing to show windows on and no sound server to ask.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PULSE_SERVER=unix:/nonexistent \
    XDG_RUNTIME_DIR=/nonexistent timeout 20 "$program" "$@" >"$out" 2>"$err"
}

check() {
  local what=$1 expected_status=$2 status=$3
  if [ "$status" -ne "$expected_status" ]; then
    echo "FAIL: $what: status $status, expected $expected_status" >&2
    echo "  stdout: $(cat "$out")" >&2
    echo "  stderr: $(cat "$err")" >&2
    failed=1
  fi
}

expect_lines() {
  local what=$1 file=$2 count=$3
  if [ "$(wc -l <"$file")" -ne "$count" ]; then
    echo "FAIL: $what: expected $count line(s), got:" >&2
    cat "$file" >&2
    failed=1
  fi
}

run --version; check "--version" 0 $?
grep -qx "velmora ${2:-[0-9][0-9.]*}" "$out" || { echo "FAIL: --version printed: $(cat "$out")" >&2; failed=1; }
expect_lines "--version stderr" "$err" 0

run --help; check "--help" 0 $?
for option in --guided --results --help --version; do
  grep -q -- "^ *.*$option " "$out" || { echo "FAIL: --help has no line for $option" >&2; failed=1; }
done
grep -q "^使い方: velmora" "$out" || { echo "FAIL: --help is not the Japanese usage" >&2; failed=1; }

run --no-such-option; check "unknown option" 2 $?
expect_lines "unknown option stderr" "$err" 2
grep -q -- "--no-such-option" "$err" || { echo "FAIL: the error does not name the option" >&2; failed=1; }
grep -q -- "velmora --help" "$err" || { echo "FAIL: no usage hint" >&2; failed=1; }

run; check "start without a display" 1 $?
expect_lines "start without a display stderr" "$err" 1
grep -q "ディスプレイ.*display" "$err" || { echo "FAIL: no-display message: $(cat "$err")" >&2; failed=1; }

[ "$failed" -eq 0 ] && echo "The command line answers without a display or a sound server."
exit "$failed"
