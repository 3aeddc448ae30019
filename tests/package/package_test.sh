#!/usr/bin/env bash
# The Debian package as a person meets it: built from a Release build, checked
# as a Debian maintainer would (lintian, hardening-check, no RUNPATH), its menu
# entry and AppStream data validated, installed with apt-get, its manual page
# found, the installed program's command line tried without a display, the
# program started the way the menu starts it (its Exec line, from $HOME) on the
# X display, the help opened and the program closed with Escape. The package is
# removed again at the end unless it was installed before. In CI (CI=true, or
# VELMORA_REPRODUCIBLE=1) two clean clones of the commit are packaged as well
# and must give byte-identical packages.
# Usage: tests/package/package_test.sh [Release build folder]   (as root)
# The folder's program is packaged and its test programs are used; without one,
# build/ is used, and configured here when it is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
package_build=${1:-build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

source scripts/xvfb.sh

if [ "$(id -u)" -ne 0 ]; then
  echo "Package test skipped: installing the package needs root."
  exit 0
fi

fail() {
  echo "package test: $*" >&2
  exit 1
}

# Polls for a visible window whose title starts with $1; prints its id.
wait_for_window() {
  local title=$1 id name
  for _ in $(seq 150); do
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
      if [[ "$name" == "$title"* ]]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# --- build --------------------------------------------------------------------
rm -f "$package_build"/velmora_*.deb
if [ ! -f "$package_build/CMakeCache.txt" ]; then
  cmake -S . -B "$package_build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR="$werror" \
    -DVELMORA_BUILD_BENCH=OFF >/dev/null
fi
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$package_build/CMakeCache.txt" ||
  fail "$package_build is not a Release build: only those are packaged"
cmake --build "$package_build" -j"$(nproc)"
(cd "$package_build" && cpack -G DEB >/dev/null)
debs=("$package_build"/velmora_*_"$(dpkg --print-architecture)".deb)
[ -f "${debs[0]}" ] || fail "cpack made no velmora_<version>_<arch>.deb"
deb="$root/${debs[0]}"
probe="$root/$package_build/tests/package/velmora_control_center"
app_tests="$root/$package_build/tests/app/velmora_app_tests"
[ -x "$probe" ] && [ -x "$app_tests" ] || fail "$package_build was configured without its tests"

# --- what the package holds -------------------------------------------------------
echo "Package: ${debs[0]}, $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends
contents=$(mktemp -d)
home=$(mktemp -d)
fonts=$(mktemp -d)
clones=
app=
was_installed=0
dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q 'install ok installed' && was_installed=1
started_xvfb=0
cleanup() {
  if [ -n "$app" ]; then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  rm -rf "$contents" "$home" "$fonts" ${clones:+"$clones"}
  if [ "$started_xvfb" -eq 1 ]; then
    stop_xvfb
  fi
  if [ "$was_installed" -eq 0 ] && dpkg-query -W velmora >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 velmora >/dev/null
  fi
}
trap cleanup EXIT

dpkg-deb -x "$deb" "$contents"
desktop_files=("$contents"/usr/share/applications/*.desktop)
app_id=$(basename "${desktop_files[0]}" .desktop)
desktop-file-validate "$contents/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$contents/usr/share/metainfo/$app_id.metainfo.xml"
[ -f "$contents/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
  png="$contents/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [ "$(identify -format %wx%h "$png")" = "${size}x${size}" ] || fail "icon $png is not ${size}x${size}"
done
[ -f "$contents/usr/share/velmora/Velmora.chm" ] || fail "no help file"

# --- as Debian reviews it ------------------------------------------------------------
echo "lintian --pedantic:"
lintian_status=0
lintian_out=$(lintian --pedantic --display-info --allow-root "$deb" 2>&1) || lintian_status=$?
echo "${lintian_out:-  (nothing)}"
# 1 only says that tags were found; anything else is lintian's own failure.
[ "$lintian_status" -le 1 ] || fail "lintian could not check the package (status $lintian_status)"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then
  fail "lintian reports an error or a warning"
fi
binary="$contents/usr/bin/velmora"
hardening-check "$binary" || true
# Control-flow protection is compiled in, but the linker can mark the program
# only when every object is marked, and Debian 12's C start files are not: no
# program of Debian 12 reports it. Marking it by force would be a false claim.
hardening-check --nocfprotection --quiet "$binary" ||
  fail "hardening-check: not every protection is in the program"
if readelf -d "$binary" | grep -qE '\((RPATH|RUNPATH)\)'; then
  fail "the installed program has a RUNPATH: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
fi
echo "No RUNPATH."

# --- the other Japanese font the package accepts ----------------------------------------
# A machine with IPA Gothic (one of the fonts that provide fonts-japanese-gothic)
# and no Noto CJK: fontconfig is shown only that font and DejaVu, and the
# window's Japanese text must still have real glyphs.
fetch_font() {
  (cd "$fonts" && apt-get download -qq -o APT::Sandbox::User=root fonts-ipafont-gothic)
}
fetch_font || { apt-get update -qq && fetch_font; } || fail "could not fetch fonts-ipafont-gothic"
dpkg-deb -x "$fonts"/fonts-ipafont-gothic_*.deb "$fonts/root"
cat >"$fonts/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$fonts/root/usr/share/fonts</dir>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$fonts/cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
EOF
if FONTCONFIG_FILE="$fonts/fonts.conf" fc-list :lang=ja family | grep -qi noto; then
  fail "the font check still sees Noto CJK"
fi
FONTCONFIG_FILE="$fonts/fonts.conf" QT_QPA_PLATFORM=offscreen "$app_tests" \
  --gtest_filter=VelmoraDlgStartupTest.JapaneseTextHasRealGlyphs >/dev/null ||
  fail "with IPA Gothic alone the window's Japanese text has missing glyphs"
echo "With IPA Gothic instead of Noto CJK the window's Japanese text has real glyphs."

# --- install and start as the menu does ---------------------------------------------
install_package() {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$deb" >/dev/null
}
install_package || { apt-get update -qq && install_package; } || fail "apt-get could not install $deb"
desktop=/usr/share/applications/$app_id.desktop
command=$(sed -n '0,/^Exec=/s/^Exec=//p' "$desktop")
[ "$(command -v "$command")" = /usr/bin/velmora ] || fail "the menu's Exec=$command is not the installed program"

for page in "man -w velmora" "man -L ja -w velmora"; do
  path=$($page) || fail "$page finds no manual page"
  echo "$page: $path"
done
[[ "$(man -L ja -w velmora)" == */ja/* ]] || fail "no Japanese manual page"
version=$(dpkg-deb -f "$deb" Version)
tests/app/command_line_test.sh "$command" "$version" || fail "the installed program's command line"

if [ -z "${DISPLAY:-}" ]; then
  start_xvfb
  started_xvfb=1
fi
(cd "$home" && exec env -u XDG_CONFIG_HOME -u QT_QPA_PLATFORM HOME="$home" "$command") &
app=$!
window=$(wait_for_window "ヴェルモラ") || fail "the installed program showed no window"
centre=$(QT_QPA_PLATFORM=xcb "$probe" 1034) || fail "no position for the ヘルプ button"
read -r x y <<<"$centre"
xdotool mousemove --window "$window" "$x" "$y" click 1
help_title=$(sed -n 's:.*<title>\(.*\)</title>.*:\1:p' res/help/index.htm)
wait_for_window "$help_title" >/dev/null || fail "ヘルプ opened no help window titled $help_title"
import -window root "$root/$package_build/installed_program.png"
echo "The installed program, started in $home, opened the installed help file."

xdotool windowfocus --sync "$window" key Escape
for _ in $(seq 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "Escape did not close the program"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -f "$home/.config/vlm/setup_vlm.ini" ] || fail "no settings file under the menu's \$HOME"

# --- two clean clones, two identical packages -------------------------------------------
# Different folder names of different lengths: no path of the build may leak in.
if [ "${CI:-}" = "true" ] || [ "${VELMORA_REPRODUCIBLE:-}" = "1" ]; then
  clones=$(mktemp -d)
  sums=()
  to_build=("$clones/a" "$clones/second-clone")
  # A tree without changes is a clean build of its commit already: one clone more will do.
  if [ -z "$(git status --porcelain --untracked-files=no)" ]; then
    sums+=("$(sha256sum "$deb" | cut -d' ' -f1)")
    echo "${sums[-1]}  $deb"
    to_build=("$clones/second-clone")
  fi
  for clone in "${to_build[@]}"; do
    git clone -q --no-hardlinks "$root" "$clone"
    (cd "$clone" && git checkout -q "$(git -C "$root" rev-parse HEAD)" &&
      cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
        -DVELMORA_BUILD_BENCH=OFF >/dev/null &&
      cmake --build build-package -j"$(nproc)" >/dev/null &&
      cd build-package && cpack -G DEB >/dev/null) || fail "the clone in $clone did not build"
    clone_debs=("$clone"/build-package/velmora_*.deb)
    sums+=("$(sha256sum "${clone_debs[0]}" | cut -d' ' -f1)")
    echo "${sums[-1]}  $clone/build-package/$(basename "${clone_debs[0]}")"
  done
  [ "${sums[0]}" = "${sums[1]}" ] || fail "two clean builds of one commit gave different packages"
  echo "Two clean builds gave byte-identical packages."
fi
echo "Package test passed."
