# Debian packages the build and the tests need; sourced by run.sh and test.sh.

BUILD_PACKAGES=(g++ cmake make pkg-config qt6-base-dev libasound2-dev libasound2-plugins
  libchm-dev fp-utils fonts-noto-cjk librsvg2-bin qt6-translations-l10n libpulse-dev scdoc dpkg-dev
  nlohmann-json3-dev libfftw3-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev pulseaudio pulseaudio-utils sox poppler-utils locales
  xvfb xdotool imagemagick desktop-file-utils appstream time lintian devscripts man-db git clang libclang-rt-14-dev)
HEADLESS_PACKAGES=(xvfb imagemagick xdotool)

# Installs whatever of the given packages is missing: with apt-get when root,
# otherwise prints the exact command and fails.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The tests start the program as a person in Japan would, under ja_JP.UTF-8:
# a fresh Debian has the locale's data but has not generated it.
ensure_japanese_locale() {
  locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "The ja_JP.UTF-8 locale is missing. Generate it with:" >&2
    echo "  sudo sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen && sudo locale-gen" >&2
    return 1
  fi
  sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  locale-gen >/dev/null
}
