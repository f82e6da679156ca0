#!/usr/bin/env bash
# Key press to sidetone onset through the real PortAudio path, in the
# private PulseAudio sandbox: each take keys PRESSES presses into the
# sidetone stream with a reference click at each press
# (vellicord-sidetone-bench), records the sandbox's sink and measures the
# distance from every click to its tone (bench/sidetone_latency.py): the
# median and the largest per take.
#
#   bench/sidetone_bench.sh [-n TAKES] [-p PRESSES] [-f FRAMES] [-m LATENCY_MS] [BUILD_DIR]
#     defaults: 3 takes of 40 presses, the sidetone's own stream settings;
#     RECORD_LATENCY_MS sets the sandbox sink's block (20 ms)
set -euo pipefail
source "$(dirname "$0")/common.sh"

TAKES=3
PRESSES=40
FRAMES=64
LATENCY_MS=0
while getopts "n:p:f:m:" opt; do
  case "$opt" in
    n) TAKES="$OPTARG" ;;
    p) PRESSES="$OPTARG" ;;
    f) FRAMES="$OPTARG" ;;
    m) LATENCY_MS="$OPTARG" ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bench_setup "${1:-}"
BENCH="$BUILD/bench/vellicord-sidetone-bench"
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }

echo "goal: median at most 15 ms, largest at most 25 ms"
for take in $(seq 1 "$TAKES"); do
  "$ROOT/scripts/pulse-sandbox.sh" rec.wav -- "$BENCH" "$PRESSES" "$FRAMES" "$LATENCY_MS"
  echo -n "take $take: "
  python3 "$ROOT/bench/sidetone_latency.py" rec.wav
done
