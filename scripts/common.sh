# Shared by run.sh and test.sh: installs what is missing and builds.
# Works as root, or as a user with sudo.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Debian packages the build, the tests and the program need: the toolchain,
# GoogleTest, PortAudio with ALSA, Qt 6 Widgets with a font that covers the
# half-width kana, and for the end-to-end sound test a private PulseAudio
# server with its ALSA plugin; libsndfile for the compressed audio formats;
# liquid-dsp for the band conditions' filters; CLI11 for the command line's
# declaration; espeak-ng and its voices for the spoken answers; the locales,
# for the test that numbers shown keep their point in a locale that writes a
# comma; and for the sending page's end-to-end test a virtual X server
# (xvfb-run needs xauth) and xdotool to key it; two window managers of
# different kinds for the test of the window's stored place; for the tests
# that read the windows as a screen reader does, a session bus, the
# accessibility bus with its registry, and Python's binding of it; Qt's
# Linguist tools and its own translations, for the windows' languages;
# Hamlib (its library, and rigctld with its dummy rig for the keyer's test);
# for the keying-out tests against real clients, the logger tlf (run in
# tmux) and Debian's cwdaemon to compare with.
PACKAGES=(cmake g++ make pkg-config libgtest-dev portaudio19-dev libasound2-dev
          libasound2-plugins pulseaudio pulseaudio-utils python3
          qt6-base-dev libgl-dev fonts-vlgothic libsndfile1-dev libliquid-dev libcli11-dev
          libespeak-ng-dev espeak-ng-data
          ccache locales-all xvfb xauth xdotool evilwm openbox
          qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
          dbus at-spi2-core python3-pyatspi
          libhamlib-dev libhamlib-utils tlf tmux cwdaemon)

# What scripts/package.sh needs besides: the Debian package tools and the
# validators of the package, its desktop entry and its AppStream file.
PACKAGING_PACKAGES=(dpkg-dev file gzip lintian desktop-file-utils appstream)

# What bench/export_bench.sh and bench/export_check.sh compare with and
# decode by: the peer ebook2cw, ffmpeg, bc, and the independent decoder
# morse2ascii.
BENCH_PACKAGES=(ebook2cw ffmpeg bc morse2ascii)

# What scripts/band_picture.sh draws the README's spectrogram with: sox's
# spectrogram effect.
PICTURE_PACKAGES=(sox)

# Prints the calling script's header comment (from its second line up to
# "set -euo pipefail") as its usage.
usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "error: '$*' needs root; install sudo or run as root" >&2
    return 1
  fi
}

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds go through ccache when it is installed: a file compiled before, in
# another build folder or another clone of the same sources, is then taken
# from the cache. Paths are hashed relative to the checkout, so clones in
# different places share it. Call it after install_missing and before the
# first cmake of a build folder (CMake reads the launcher when it configures).
use_compiler_cache() {
  command -v ccache >/dev/null 2>&1 || return 0
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
}

# Under CI (CI set, and not "false" or "0"), a test that was skipped fails
# the run: the CI machine has everything a test needs (test.sh installs it),
# so a skip there is a test that silently never ran.
in_ci() {
  [ -n "${CI:-}" ] && [ "${CI}" != false ] && [ "${CI}" != 0 ]
}

# skipped_in_ci REPORT KIND: under CI, names the tests that REPORT (a JUnit
# file of ctest's, KIND ctest, or of a GoogleTest program's, KIND gtest) says
# were skipped, and fails when there are any.
skipped_in_ci() {
  in_ci || return 0
  local pattern='status="notrun"'
  [ "$2" = gtest ] && pattern='result="skipped"'
  local skipped
  skipped="$(grep -o "<testcase name=\"[^\"]*\"[^>]*$pattern" "$1" |
             sed 's/^<testcase name="\([^"]*\)".*/\1/' || true)"
  [ -z "$skipped" ] && return 0
  echo "error: skipped under CI (what they need must be installed):" >&2
  echo "$skipped" | sed 's/^/  /' >&2
  return 1
}

# run_ctest DIR [ctest options...]: ctest in the build folder DIR; under
# CI a skipped test fails it as a failed one does.
run_ctest() {
  local dir="$1"
  shift
  local report status=0
  report="$(mktemp)"
  (cd "$dir" && ctest --output-junit "$report" "$@") || status=$?
  [ "$status" = 0 ] && { skipped_in_ci "$report" ctest || status=1; }
  rm -f "$report"
  return "$status"
}

# run_gtest PROGRAM [options...]: a GoogleTest program run directly; under
# CI a skipped test fails it.
run_gtest() {
  local program="$1"
  shift
  local report status=0
  report="$(mktemp --suffix=.xml)"
  "$program" --gtest_output="xml:$report" "$@" || status=$?
  [ "$status" = 0 ] && { skipped_in_ci "$report" gtest || status=1; }
  rm -f "$report"
  return "$status"
}

# build DIR [cmake options...]
build() {
  use_compiler_cache
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$ROOT/$dir" "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$JOBS"
}

# Every script that sources this file answers -h or --help with its usage.
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
esac
