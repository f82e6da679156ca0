#!/usr/bin/env bash
# End to end through the real window: under Xvfb, the desktop program's
# runner page is opened by its keys and worked by xdotool (real key events
# through the X server). First a contact made with the paddles (Left and
# Right Ctrl in iambic B, at the timings vellicord-cli keying gives at
# 20 WPM): CQ, the caller's call and the exchange, TU, the entry line typed
# and logged with Ctrl+Enter; the run's check must find it good. Then a run
# by the function keys alone (F1, F5 and F2, F3), whose score shown must be
# the one its check gives, with every contact good. The page writes what
# it heard, its log and its check to VELLICORD_RUNNER_REPORT.
#
#   runner_e2e_test.sh VELLICORD CLI SOURCE_DIR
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

# Drives the page: the operator's side of the run, reading what the band
# sent from the report.
cat > "$work/operate.py" <<'PY'
import subprocess, sys, time
mode, report, cli, table = sys.argv[1:5]

def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=60)

def lines():
    try:
        return open(report).read().splitlines()
    except OSError:
        return []

def heard():
    # "heard STATION CALL START TEXT..."
    out = []
    for l in lines():
        if l.startswith("heard "):
            _, station, call, start, text = l.split(" ", 4)
            out.append((int(station), call, text))
    return out

def wait_heard(seen, seconds=8):
    end = time.time() + seconds
    while time.time() < end:
        h = heard()
        if len(h) > seen:
            time.sleep(0.8)  # the rest of what they send
            return heard()[seen:]
        time.sleep(0.1)
    return []

def paddles(text):
    timings = subprocess.run([cli, "keying", "--table", table, "--wpm", "20", text],
                             check=True, capture_output=True, text=True).stdout
    events = []
    for line in timings.splitlines():
        down, up = (float(x) for x in line.split())
        key = "105" if up - down > 120 else "37"  # Right Ctrl dash, Left Ctrl dot
        events += [(down, "keydown", key), (down + 25, "keyup", key)]
    events.sort()
    args, t = [], events[0][0]
    for when, what, key in events:
        if when > t:
            args += ["sleep", "%.3f" % ((when - t) / 1000)]
        args += [what, "--delay", "0", key]
        t = when
    xdo(*args)
    time.sleep(0.6)  # the word space that hands it to the run

def send(text):
    if mode == "paddles":
        paddles(text)
    else:
        xdo("key", "--delay", "50", *text.split())

def type_entry(call, fields):
    xdo("key", "alt+l")
    if call:
        xdo("type", "--delay", "30", call)
    for value in fields:
        xdo("key", "Tab", "ctrl+a")
        xdo("type", "--delay", "30", value)

contacts = 1 if mode == "paddles" else 2
logged = 0
for attempt in range(8):
    if logged == contacts:
        break
    seen = len(heard())
    send("CQ" if mode == "paddles" else "F1")
    callers = wait_heard(seen)
    if not callers:
        continue
    station, call, _ = callers[0]
    got = None
    for tries in range(3):
        seen = len(heard())
        if mode == "paddles":
            send(call + " 5NN 1")
        else:
            type_entry(call, [])
            send("F5 F2")
        for s, c, text in wait_heard(seen):
            if s == station and text != call:
                got = text.split()
        if got:
            break
    if not got:
        continue
    fields = got[-2:]  # RST and serial
    if mode == "paddles":
        send("TU")
        type_entry(call, fields)
        xdo("key", "ctrl+Return")
    else:
        type_entry(None, fields)  # the call is in the entry line already
        send("F3")
    time.sleep(3.0)  # TU keyed out before the next CQ or the run's end
    logged += 1
xdo("key", "alt+o")
time.sleep(1)
sys.exit(0 if logged == contacts else 1)
PY

run() {  # MODE SPEED
  local mode="$1" home="$work/$1"
  mkdir -p "$home/vellicord"
  printf '[WAIGHT]\r\nSpeed=%s\r\n[SENDING]\r\nKeyer=iambic-b\r\n[RUNNER]\r\nMode=single\r\nF1=CQ $MYCALL\r\n' \
    "$2" > "$home/vellicord/Vellicord.ini"
  XDG_DATA_HOME="$home" VELLICORD_RUNNER_REPORT="$home/report.txt" \
    xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
      set -e
      "$0" >/dev/null 2>&1 &
      app_pid=$!
      trap "kill $app_pid 2>/dev/null || true; wait $app_pid 2>/dev/null || true" EXIT
      main=$(timeout 30 xdotool search --sync --onlyvisible --name "^Vellicord")
      timeout 10 xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+r
      practice=$(timeout 30 xdotool search --sync --onlyvisible --name "^Practice")
      timeout 10 xdotool windowfocus --sync "$practice"
      sleep 0.5
      xdotool key alt+u
      sleep 0.5
      xdotool key alt+a
      sleep 0.3
      [ "$1" = paddles ] && xdotool key alt+k
      python3 "$2" "$1" "$3" "$4" "$5"
    ' "$app" "$mode" "$work/operate.py" "$home/report.txt" "$cli" "$src/Vellicord.dat"
  local report
  report="$(cat "$home/report.txt" 2>/dev/null || true)"
  echo "$mode:"
  echo "$report" | grep -v '^heard' | sed 's/^/  /'
  python3 - "$mode" "$report" <<'PY'
import re, sys
mode, report = sys.argv[1], sys.argv[2].splitlines()
checks = [l[6:] for l in report if l.startswith("check ")]
score = next((l.split()[1:] for l in report if l.startswith("score ")), None)
shown = next((l for l in report if l.startswith("shown ")), "")
want = 1 if mode == "paddles" else 2
ok = checks == ["good"] * want and score is not None and score[0] == score[1]
ok = ok and re.search(r"Score %s \(claimed %s\)" % (score[1], score[0]), shown) is not None
sys.exit(0 if ok else 1)
PY
}

status=0
# The paddles, and the page's keying area, at 20 WPM.
run paddles 2000 || { echo "FAIL: a contact made with the paddles"; status=1; }
run keys 4000 || { echo "FAIL: a run by the function keys"; status=1; }
[ "$status" = 0 ] && echo "PASS: the paddles' contact checks good; the function keys' run scores as its check says"
exit "$status"
