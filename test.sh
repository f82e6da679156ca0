#!/usr/bin/env bash
# Installs what is missing, builds Vellicord and runs every test: once in a
# normal build, once more under AddressSanitizer + UndefinedBehaviorSanitizer,
# the core's tests with live sending through PortAudio under ThreadSanitizer,
# a few seconds of each fuzz target (clang), and the Debian package with its
# checks (lintian, the desktop entry, the AppStream metadata). Under CI (CI
# set), a skipped test fails the run.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_missing "${PACKAGES[@]}"

echo "== build"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest "$ROOT/build" --output-on-failure -j "$JOBS"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DVELLICORD_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions='$ROOT/scripts/lsan.supp'" \
  run_ctest "$ROOT/build-asan" --output-on-failure -j "$JOBS"

echo "== ThreadSanitizer (every threaded core test, and live sending and listening through PortAudio)"
# The signal chains' own suites are left out: plain values used by one
# thread at a time, heavy on arithmetic, they take minutes under the
# sanitizer and share nothing between threads; the live ones that drive
# them (the sender, LiveRun, RunSession, the live listener) stay in.
TSAN_SKIPPED="AudioDecoder.*:BandMix.*:BandPaths.*:BandStage.*:Channel.*:DetectionFilter.*:EnvelopeTracker.*:FindPitch.*:MarkSequencer.*:MeasureSnr.*:SkimmerTest.*:Waterfall.*:ListenSession.*"
use_compiler_cache
cmake -S "$ROOT" -B "$ROOT/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DVELLICORD_TSAN=ON >/dev/null
cmake --build "$ROOT/build-tsan" -j "$JOBS" --target vellicord_tests vellicord-cli
(cd "$ROOT/build-tsan" &&
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions='$ROOT/scripts/tsan.supp'" &&
  run_gtest src/vellicord_tests --gtest_filter="-$TSAN_SKIPPED" &&
  run_ctest . --output-on-failure -R '^(PlayEndToEnd|ListenEndToEnd)$')

echo "== fuzzing (a few seconds per target; scripts/fuzz.sh SECONDS for longer)"
"$ROOT/scripts/fuzz.sh" 5

echo "== Debian package (lintian, desktop-file-validate, appstreamcli validate)"
"$ROOT/scripts/package.sh" --check
