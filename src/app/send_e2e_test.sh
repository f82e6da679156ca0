#!/usr/bin/env bash
# End to end through the real window: under Xvfb, the desktop program's
# sending page is opened by its shortcut and keyed by xdotool (real key
# events through the X server) at the timings vellicord-cli keying gives for
# "CQ DE JA1ABC" at 20 WPM: once on the paddles (Left and Right Ctrl) in
# iambic B, once on the straight key (Space). Each must decode to that text,
# with the fist read at about 20 WPM and a dash of about 3 dots.
#
#   send_e2e_test.sh VELLICORD CLI SOURCE_DIR
# Exit status 77 (skipped) when xvfb-run or xdotool is missing (test.sh
# installs both, and under CI a skipped test fails the run).
set -euo pipefail
app="$1"
cli="$2"
src="$3"
for tool in xvfb-run xdotool python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: '$tool' not found (apt-get install xvfb xdotool)"
    exit 77
  fi
done
[ -x "$app" ] || { echo "FAIL: no program at $app"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
text="CQ DE JA1ABC"
"$cli" keying --table "$src/Vellicord.dat" --wpm 20 "$text" > "$work/timings.txt"

# The xdotool commands that key the timings: a paddle is tapped at each
# element's start (the keyer times the element), the straight key is held
# as long as the mark. The paddles go by their key codes in Xvfb's keymap
# (37 Left Ctrl, 105 Right Ctrl): given the key symbol of a modifier,
# xdotool presses that modifier's first key (Left Ctrl) along with it.
xdotool_script() {  # MODE
  python3 - "$1" "$work/timings.txt" <<'PY'
import sys
mode, path = sys.argv[1], sys.argv[2]
events = []
for line in open(path):
    down, up = (float(x) for x in line.split())
    if mode == "paddles":
        key = "105" if up - down > 120 else "37"
        events += [(down, "keydown", key), (down + 25, "keyup", key)]
    else:
        events += [(down, "keydown", "space"), (up, "keyup", "space")]
events.sort()
out, t = [], events[0][0]
for when, what, key in events:
    if when > t:
        out += ["sleep", "%.3f" % ((when - t) / 1000)]
    out += [what, "--delay", "0", key]  # no pause of its own after the event
    t = when
print(" ".join(out))
PY
}

run() {  # MODE KEYER
  local mode="$1" keyer="$2" home="$work/$1"
  mkdir -p "$home/vellicord"
  printf '[WAIGHT]\r\nSpeed=2000\r\n[SENDING]\r\nKeyer=%s\r\n' "$keyer" > "$home/vellicord/Vellicord.ini"
  local keys
  keys="$(xdotool_script "$mode")"
  XDG_DATA_HOME="$home" VELLICORD_SEND_REPORT="$home/report.txt" \
    xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
      set -e
      "$0" >/dev/null 2>&1 &
      app_pid=$!
      trap "kill $app_pid 2>/dev/null || true; wait $app_pid 2>/dev/null || true" EXIT
      main=$(timeout 30 xdotool search --sync --onlyvisible --name "^Vellicord")
      timeout 10 xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+t
      page=$(timeout 30 xdotool search --sync --onlyvisible --name "^Send practice$")
      timeout 10 xdotool windowfocus --sync "$page"
      sleep 1
      xdotool $1
      sleep 1.5
    ' "$app" "$keys"
  local report
  report="$(cat "$home/report.txt" 2>/dev/null || true)"
  echo "$mode ($keyer):"
  echo "$report" | sed 's/^/  /'
  python3 - "$text" "$report" <<'PY'
import sys
want, report = sys.argv[1], sys.argv[2]
got = dict(line.split(" ", 1) for line in report.splitlines() if " " in line)
ok = got.get("text") == want
wpm = float(got.get("wpm", 0)); dash = float(got.get("dash_ratio", 0))
ok = ok and 18 <= wpm <= 22 and 2.7 <= dash <= 3.3
sys.exit(0 if ok else 1)
PY
}

status=0
run paddles iambic-b || { echo "FAIL: the paddles in iambic B"; status=1; }
run straight straight || { echo "FAIL: the straight key"; status=1; }
[ "$status" = 0 ] && echo "PASS: both decode to \"$text\" at about 20 WPM, dash about 3"
exit "$status"
