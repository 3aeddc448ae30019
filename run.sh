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
for _ in $(seq 100); do
  xdotool search --name "ヴェルモラ" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1 # let the window finish painting
shot="$(pwd)/build-release/screenshot.png"
import -window root "$shot"
echo "No display: the program ran on a virtual display. Screenshot: $shot"
xdotool key --window "$(xdotool search --name "ヴェルモラ" | head -1)" Escape 2>/dev/null || kill "$app"
wait "$app" || true
