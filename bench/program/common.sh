# Shared by the program benchmarks; sourced. Builds the Release program and the
# click helper, starts a private X display and sound server unless the caller
# has them, and starts and drives the program.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${VELMORA_BENCH_BUILD:-$root/build-bench}
source "$root/scripts/pulse.sh"
source "$root/scripts/xvfb.sh"

build_program() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    -DVELMORA_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target velmora control_center wake_floor >/dev/null
  program="$build/app/velmora"
  control_center="$build/bench/program/control_center"
  wake_floor="$build/bench/program/wake_floor"
}

started_xvfb=0
started_pulse=0
start_servers() {
  if [ -z "${DISPLAY:-}" ]; then
    start_xvfb
    started_xvfb=1
  fi
  if [ -z "${VELMORA_TEST_SINK:-}" ]; then
    start_pulse "velmora_bench_$$" 44100
    started_pulse=1
  fi
  config_home=$(mktemp -d /tmp/velmora-bench-config.XXXXXX)
  data_home=$(mktemp -d /tmp/velmora-bench-data.XXXXXX)
}

stop_servers() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ "$started_pulse" -eq 1 ] && stop_pulse
  [ "$started_xvfb" -eq 1 ] && stop_xvfb
  rm -rf "${config_home:-}" "${data_home:-}"
  return 0
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts the program (with a command prefix such as /usr/bin/time) in the
# background; app_pid is the program itself.
start_program() {
  local launcher_pid
  XDG_CONFIG_HOME=$config_home XDG_DATA_HOME=$data_home QT_QPA_PLATFORM=xcb "$@" "$program" &
  launcher_pid=$!
  app_pid=$launcher_pid
  if [ $# -gt 0 ]; then
    local i
    for i in $(seq 200); do
      app_pid=$(pgrep -P "$launcher_pid" -x velmora || true)
      [ -n "$app_pid" ] && break
      sleep 0.01
    done
  fi
  wait_pid=$launcher_pid
}

# Polls every 10 ms until the main window is visible; sets window.
wait_for_window() {
  local i
  window=
  for i in $(seq 2000); do
    window=$(xdotool search --onlyvisible --name 'ヴェルモラ' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && return 0
    sleep 0.01
  done
  echo "the window did not appear" >&2
  return 1
}

click_control() { # manual|auto|slider ROW
  local xy
  xy=$("$control_center" "$1" "$2")
  xdotool mousemove --window "$window" $xy click 1
}

close_program() {
  xdotool windowfocus "$window" key Escape 2>/dev/null || true
  wait "$wait_pid"
  local status=$?
  app_pid=
  return $status
}

clock_ticks=$(getconf CLK_TCK)

# utime + stime of a /proc stat file, in ms; the comm field may hold spaces.
cpu_ms() {
  local stat
  stat=$(cat "$1" 2>/dev/null) || { echo 0; return; }
  stat=${stat##*) }
  set -- $stat
  echo $(((${12} + ${13}) * 1000 / clock_ticks))
}

# Voluntary + involuntary context switches of a /proc status file.
switches() {
  awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' "$1" 2>/dev/null || echo 0
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
