#!/usr/bin/env bash
# Measures live sending through the real PortAudio path. Each take plays a
# practice text (about 200 elements) with vellicord-cli play into a private
# PulseAudio null sink, records it and compares every tone with the schedule
# (a tone lasts its buffer, a gap its length truncated to whole ms), aligned
# by the median offset. A take is clean when every tone is there and whole
# and every onset and length lies within 1 ms of the schedule. Then it
# measures the time from Play (OpenDevice) to the first tone by the sound
# card's clock, and, in the recording, how long the sound goes on after the
# element that sounded when Stop was asked (bench/stop_sound.py); last, the
# lag of the window's mark of the sounding character behind each
# character's first recorded tone, at 40 and at 5 WPM (bench/mark_lag.py),
# and whether Play of a selection in the window sounds exactly its
# characters. Last, takes with every band condition on (noise, filter,
# fading, static, two other stations, chirp, a straight key's fist): each
# recording must equal, frame for frame, the file rendered from the same
# text, keying, conditions and seed (bench/same_sound.py), and the sender's
# keying time per block and the sound output's callback time are printed.
#
#   bench/play_bench.sh [-l LOOPS] [-n TAKES] [-w "WPM..."] [BUILD_DIR]
#
#   -l LOOPS  run LOOPS compile loops beside the takes (each compiles the
#             project's own sources with g++ -O2, one file after another,
#             over and over), to see how sending fares on a busy machine
#   -n TAKES  takes per speed (default 2)
#   -w WPM    speeds to play (default "40 12")
set -euo pipefail
source "$(dirname "$0")/common.sh"

LOOPS=0
TAKES=2
SPEEDS="40 12"
while getopts "l:n:w:" opt; do
  case "$opt" in
    l) LOOPS="$OPTARG" ;;
    n) TAKES="$OPTARG" ;;
    w) SPEEDS="$OPTARG" ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bench_setup "${1:-}"
SANDBOX="$ROOT/scripts/pulse-sandbox.sh"
ONSETS="$ROOT/bench/onsets.py"

# Compile loops, each in a process group of its own so that it goes with its
# compiler when stopped.
sources=("$ROOT"/src/model/*.cpp "$ROOT"/src/render/*.cpp "$ROOT"/src/playback/*.cpp)
for _ in $(seq 1 "$LOOPS"); do
  setsid bash -c 'while :; do for f in "$@"; do
      g++ -std=c++20 -O2 -I"'"$ROOT"'/src" -c "$f" -o /dev/null 2>/dev/null || true
    done; done' loop "${sources[@]}" &
  BENCH_GROUPS+=($!)
done
echo "conditions: $LOOPS compile loop(s), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

text="CQ CQ DE JA1VLC JA1VLC PSE K = TNX FER CALL UR RST 599 5NN HR QTH TOKYO ? 73 ES GL"
printf '%s' "$text" > text.txt

for wpm in $SPEEDS; do
  python3 "$ROOT/bench/play_schedule.py" "$ROOT/Vellicord.dat" "$text" "$wpm" > expected.json
  clean=0
  for take in $(seq 1 "$TAKES"); do
    "$SANDBOX" rec.wav -- "$CLI" play --table "$ROOT/Vellicord.dat" --wpm "$wpm" text.txt \
      >/dev/null 2>stderr.txt || true
    # Onsets are compared after the median offset is taken out, so a
    # recording that misses some of the silence before the first tone (the
    # sandbox's monitor does that now and then) counts like any other.
    python3 "$ONSETS" rec.wav --expect expected.json > result.json || true
    underruns=$(grep -o 'underran [0-9]*' stderr.txt | grep -o '[0-9]*' || echo 0)
    if python3 - "$wpm" "$take" "$underruns" <<'PY'
import json, sys
r = json.load(open("result.json"))
wpm, take, underruns = sys.argv[1:4]
state = "clean" if r["clean"] else "NOT CLEAN"
print(f"{wpm} WPM take {take}: {state}: {r['found']}/{r['expected']} tones, "
      f"onset error max {r['onset_error_ms']:.3f} ms (burst {r['worst_burst']}), "
      f"length error max {r['length_error_ms']:.3f} ms, dropouts {r['dropouts']}, "
      f"underruns {underruns}")
sys.exit(0 if r["clean"] else 1)
PY
    then clean=$((clean + 1)); fi
    grep -v 'underran' stderr.txt >&2 || true
  done
  echo "$wpm WPM: $clean of $TAKES takes clean"
done

"$SANDBOX" rec.wav -- "$BUILD/bench/vellicord-play-bench" events.json
python3 "$ROOT/bench/stop_sound.py" rec.wav events.json | tail -2

# The window's mark of the sounding character, against the recorded sound.
for wpm in 40 5; do
  mark_text="$text"
  [ "$wpm" -ge 12 ] || mark_text="VVV DE JA1VLC [AR]"
  "$SANDBOX" rec.wav -- "$BUILD/bench/vellicord-mark-bench" "$ROOT/Vellicord.dat" "$wpm" \
    "$mark_text" marks.json >/dev/null 2>&1 || true
  echo "$wpm WPM: $(python3 "$ROOT/bench/mark_lag.py" rec.wav marks.json 2>&1)"
done

# Play of a selection in the window sounds exactly its characters.
python3 "$ROOT/bench/play_schedule.py" "$ROOT/Vellicord.dat" "${text:20:30}" 40 > expected.json
"$SANDBOX" rec.wav -- "$BUILD/bench/vellicord-mark-bench" "$ROOT/Vellicord.dat" 40 "$text" \
  marks.json 20 50 >/dev/null 2>&1 || true
python3 "$ROOT/bench/onsets.py" rec.wav --expect expected.json > result.json || true
python3 - <<'PY'
import json
r = json.load(open("result.json"))
state = "clean" if r["clean"] else "NOT CLEAN"
print(f"40 WPM, Play of a 30-character selection in the window: {state}: "
      f"{r['found']}/{r['expected']} tones, onset error max {r['onset_error_ms']:.3f} ms")
PY
# Under all band conditions: live sound against the file of the same.
for wpm in $SPEEDS; do
  same=0
  for take in $(seq 1 "$TAKES"); do
    "$SANDBOX" rec.wav -- "$BUILD/bench/vellicord-band-play-bench" "$ROOT/Vellicord.dat" "$wpm" \
      "$text" band.wav 2>stderr.txt | sed "s/^/take $take: /" || true
    if python3 "$ROOT/bench/same_sound.py" rec.wav band.wav | sed "s/^/$wpm WPM take $take: /"; then
      same=$((same + 1))
    fi
    cat stderr.txt >&2
  done
  echo "$wpm WPM under all conditions: $same of $TAKES takes frame for frame the rendered file"
done

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
