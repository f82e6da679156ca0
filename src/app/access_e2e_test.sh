#!/usr/bin/env bash
# Runs a Python test that reads the program over AT-SPI, as a screen reader
# does: under Xvfb, in a session bus of its own with the accessibility bus
# and its registry started, the program's bridge always on.
#
#   access_e2e_test.sh SCRIPT.py ARGS...
# Exit status 77 (skipped) when xvfb-run, dbus-run-session, the
# accessibility bus or python3-pyatspi is missing (test.sh installs them,
# and under CI a skipped test fails the run).
set -euo pipefail
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3
for tool in xvfb-run dbus-run-session "$launcher" "$python"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: '$tool' not found (apt-get install xvfb dbus at-spi2-core python3-pyatspi)"
    exit 77
  fi
done
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: no pyatspi for $python (apt-get install python3-pyatspi)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export HOME="$work" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work" \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
# The bus launcher starts the registry on the accessibility bus; the test
# asks the registry for the desktop, so it waits for both.
exec xvfb-run -a dbus-run-session -- bash -c '
  "$0" --launch-immediately 2>/dev/null &
  launcher=$!
  trap "kill $launcher 2>/dev/null" EXIT
  "$@"' "$launcher" "$python" "$@"
