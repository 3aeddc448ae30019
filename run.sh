#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program from its build
# folder (where the help file is). Without a display it runs on a virtual one,
# saves a screenshot, says where, and closes the program again.
set -euo pipefail
cd "$(dirname "$0")"

source scripts/packages.sh
source scripts/xvfb.sh
headless=0
[ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && headless=1
if [ "$headless" -eq 1 ]; then
  ensure_packages "${BUILD_PACKAGES[@]}" "${HEADLESS_PACKAGES[@]}"
else
  ensure_packages "${BUILD_PACKAGES[@]}"
fi

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"

bindir=build-release/app
if [ "$headless" -eq 0 ]; then
  cd "$bindir"
  exec ./velmora
fi

trap stop_xvfb EXIT
start_xvfb
(cd "$bindir" && exec ./velmora) &
app=$!

# The main window's id, or nothing while it is not (or no longer) there.
find_window() {
  xdotool search --name "ヴェルモラ" 2>/dev/null | head -1 || true
}
alive() {
  kill -0 "$app" 2>/dev/null
}
# A message box of the program (titled with its name), shown before the main
# window when, say, the settings file is damaged.
find_box() {
  xdotool search --all --onlyvisible --pid "$app" --name '^Velmora$' 2>/dev/null | head -1 || true
}

# The program has started when its window or one of its message boxes shows;
# a box is photographed and confirmed with OK, as a person would.
window=""
boxes=0
for _ in $(seq 100); do
  window="$(find_window)"
  [ -n "$window" ] || ! alive && break
  box="$(find_box)"
  if [ -n "$box" ]; then
    boxes=$((boxes + 1))
    boxshot="$(pwd)/build-release/message-$boxes.png"
    import -window root "$boxshot" 2>/dev/null || true
    echo "The program showed a message before its window (screenshot: $boxshot); confirming it with OK."
    xdotool windowfocus "$box" key Return 2>/dev/null || true
    for _ in $(seq 20); do
      [ "$(find_box)" = "$box" ] || break
      sleep 0.1
    done
  fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "The program did not open its window." >&2
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  exit 1
fi
sleep 1 # let the window finish painting
shot="$(pwd)/build-release/screenshot.png"
if import -window root "$shot"; then
  echo "No display: the program ran on a virtual display. Screenshot: $shot"
else
  echo "No display: the program ran on a virtual display; the screenshot failed."
fi

# Escape closes the program. Once it acts, the window and the process may be
# gone at any moment, so nothing after this may fail on their absence.
xdotool key --window "$window" Escape 2>/dev/null || true
for _ in $(seq 50); do
  alive || break
  sleep 0.1
done
if alive; then
  echo "The program did not close on Escape; ending it."
  kill "$app" 2>/dev/null || true
fi
wait "$app" 2>/dev/null || true
