#!/usr/bin/env bash
# The desktop program started in one folder with --folder DIR (a relative
# DIR, not yet there) works in DIR: DIR is made and gets the shipped code
# table, word list and read-me as the data folder does, the program's
# working folder is DIR, and the data folder is left alone. Offscreen.
#
#   folder_e2e_test.sh VELLICORD
set -euo pipefail
app="$1"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/started-here" "$work/data"
cd "$work/started-here"
QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" "$app" --folder ../own/practice \
  >"$work/log" 2>&1 &
pid=$!
want="$work/own/practice"
for _ in $(seq 1 300); do
  [ "$(readlink "/proc/$pid/cwd" 2>/dev/null || true)" = "$want" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended:"; cat "$work/log"; exit 1; }
  sleep 0.1
done
status=0
[ "$(readlink "/proc/$pid/cwd" 2>/dev/null || true)" = "$want" ] ||
  { echo "FAIL: the program does not work in $want"; status=1; }
for f in Vellicord.dat Vellicord-words.txt ReadMe.txt; do
  [ -f "$want/$f" ] || { echo "FAIL: no $f in the folder given"; status=1; }
done
[ ! -e "$work/data/vellicord" ] || { echo "FAIL: the data folder was made too"; status=1; }
[ -z "$(ls -A "$work/started-here")" ] || { echo "FAIL: files where it was started"; status=1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
# A wrong option is refused with a message, before any window.
if QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" timeout 20 "$app" --fold x >"$work/log" 2>&1; then
  echo "FAIL: an unknown option was taken"; status=1
elif ! grep -q "fold" "$work/log"; then
  echo "FAIL: no message for an unknown option:"; cat "$work/log"; status=1
fi
# So is an empty folder, rather than taken for the data folder.
if QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" timeout 20 "$app" --folder "" >"$work/log" 2>&1; then
  echo "FAIL: an empty --folder was taken"; status=1
elif ! grep -q "empty" "$work/log"; then
  echo "FAIL: no message for an empty --folder:"; cat "$work/log"; status=1
fi
[ ! -e "$work/data/vellicord" ] || { echo "FAIL: an empty --folder made the data folder"; status=1; }
[ "$status" = 0 ] && echo "PASS: works in the folder given"
exit "$status"
