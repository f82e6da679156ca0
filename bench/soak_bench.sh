#!/usr/bin/env bash
# Play and Stop, again and again, in the desktop program's window through
# the real sound path (a private PulseAudio null sink): prints the resident
# memory after 50 and after CYCLES cycles, once with plain keying and once
# under band conditions, and the threads the process made. Under xvfb-run
# (when it is installed) the window is a real X window, else offscreen.
#
#   bench/soak_bench.sh [-n CYCLES] [-p PLAY_MS] [BUILD_DIR]
#
#   -n CYCLES   Play/Stop cycles (default 1000)
#   -p PLAY_MS  how long each plays after its first tone (default 0)
set -euo pipefail
source "$(dirname "$0")/common.sh"

CYCLES=1000
PLAY_MS=0
while getopts "n:p:" opt; do
  case "$opt" in
    n) CYCLES="$OPTARG" ;;
    p) PLAY_MS="$OPTARG" ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bench_setup "${1:-}"
BENCH="$BUILD/bench/vellicord-soak-bench"
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }
echo "$(nproc) cores"

for mode in plain band; do
  args=("$BENCH" -n "$CYCLES" -p "$PLAY_MS")
  [ "$mode" = band ] && args+=(-b)
  args+=("$ROOT/Vellicord.dat")
  if command -v xvfb-run >/dev/null 2>&1; then
    args=(env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "${args[@]}")
  fi
  "$ROOT/scripts/pulse-sandbox.sh" "$WORK/rec.wav" -- "${args[@]}" 2>/dev/null
  rm -f "$WORK/rec.wav"
done
