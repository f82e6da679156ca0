#!/usr/bin/env bash
# Measures instant recognition's reaction times end to end: the practice
# window runs on a private X display (Xvfb) and plays through PortAudio into
# a private PulseAudio null sink, which is recorded; xdotool presses each
# answer's key a known delay after the character's end by the sound card's
# clock (150 to 625 ms, in 25 ms steps); bench/reaction_lag.py then prints
# how far the measured reaction times lie from those delays, and from the
# keys' true delays after the recorded tones' ends.
#
#   bench/reaction_bench.sh [-n ANSWERS] [BUILD_DIR]
#
#   -n ANSWERS  answers to time (default 20)
#
# Debian packages: xvfb, xdotool, and the sandbox's (scripts/pulse-sandbox.sh).
set -euo pipefail
source "$(dirname "$0")/common.sh"

ANSWERS=20
while getopts "n:" opt; do
  case "$opt" in
    n) ANSWERS="$OPTARG" ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bench_setup "${1:-}"
BENCH="$BUILD/bench/vellicord-reaction-bench"
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$0: '$tool' not found (apt-get install xvfb xdotool)" >&2; exit 2; }
done

# A display of our own: Xvfb picks a free number and writes it to fd 3.
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt >/dev/null 2>&1 &
BENCH_GROUPS+=($!)
for _ in $(seq 1 100); do [ -s display.txt ] && break; sleep 0.05; done
[ -s display.txt ] || { echo "$0: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(cat display.txt)" QT_QPA_PLATFORM=xcb
echo "conditions: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), display $DISPLAY"

"$ROOT/scripts/pulse-sandbox.sh" rec.wav -- "$BENCH" "$ROOT/Vellicord.dat" "$ANSWERS" events.json \
  >/dev/null 2>stderr.txt || { cat stderr.txt >&2; exit 1; }
python3 "$ROOT/bench/reaction_lag.py" rec.wav events.json
