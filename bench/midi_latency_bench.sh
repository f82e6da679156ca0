#!/usr/bin/env bash
# A MIDI note's time to the sidetone's onset through the key source's whole
# path, in the private PulseAudio sandbox beside a dummy JACK server of the
# bench's own (64 frames at 48 kHz a cycle): vellicord-midi-latency-bench
# sends each note through JACK and clicks into the sidetone stream at the
# moment it sent it; bench/sidetone_latency.py measures each click to its
# tone in the recording. Per take: the note to the keyer's key-down (in the
# program), and the note to the tone's onset (recorded).
#
#   bench/midi_latency_bench.sh [-n TAKES] [-p PRESSES] [-f FRAMES] [-m LATENCY_MS] [BUILD_DIR]
#     defaults: 3 takes of 40 presses, the sidetone's own stream settings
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
BENCH="$BUILD/bench/vellicord-midi-latency-bench"
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }
command -v jackd >/dev/null || { echo "jackd not installed (apt-get install jackd2)" >&2; exit 1; }

export JACK_DEFAULT_SERVER="vellicord-bench-$$" JACK_NO_START_SERVER=1
setsid jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 64 -w 1333 >jackd.log 2>&1 &
BENCH_GROUPS+=("$!")
for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.05; done
jack_lsp >/dev/null 2>&1 || { echo "jackd did not start:" >&2; cat jackd.log >&2; exit 1; }

echo "goal: median at most 5 ms, worst at most 10 ms (note to tone onset)"
for take in $(seq 1 "$TAKES"); do
  echo "take $take:"
  "$ROOT/scripts/pulse-sandbox.sh" rec.wav -- "$BENCH" "$PRESSES" "$FRAMES" "$LATENCY_MS" | sed 's/^/  /'
  echo -n "  "
  python3 "$ROOT/bench/sidetone_latency.py" rec.wav | sed 's/key press/note/'
done
