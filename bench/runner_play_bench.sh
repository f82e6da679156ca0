#!/usr/bin/env bash
# Plays a live runner's pile-up through PortAudio into the recorded
# PulseAudio sandbox, fed a CQ and its replies as a learner would type them
# (F1, then the callers' turns by F5 F2 and F3), with noise, QSB, static
# and two other stations, and prints how long the stream played and the
# underruns the sound output counted.
#
#   bench/runner_play_bench.sh [-l LOOPS] [-s SECONDS] [BUILD_DIR]
#
#   -l LOOPS    compile loops beside it (each compiles the project's own
#               sources with g++ -O2, one file after another, over and over)
#   -s SECONDS  how long the run goes on (default 40)
set -euo pipefail
source "$(dirname "$0")/common.sh"

LOOPS=0
SECONDS_LONG=40
while getopts "l:s:" opt; do
  case "$opt" in
    l) LOOPS="$OPTARG" ;;
    s) SECONDS_LONG="$OPTARG" ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bench_setup "${1:-}"

sources=("$ROOT"/src/model/*.cpp "$ROOT"/src/render/*.cpp "$ROOT"/src/playback/*.cpp)
for _ in $(seq 1 "$LOOPS"); do
  setsid bash -c 'while :; do for f in "$@"; do
      g++ -std=c++20 -O2 -I"'"$ROOT"'/src" -c "$f" -o /dev/null 2>/dev/null || true
    done; done' loop "${sources[@]}" &
  BENCH_GROUPS+=($!)
done
echo "conditions: $LOOPS compile loop(s), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The learner's keys: a CQ, then every 9 s his call and the exchange, then TU.
feed() {
  printf 'F1\n'
  local t=12
  while [ "$t" -lt "$SECONDS_LONG" ]; do
    sleep 9
    printf 'F5 F2\n'
    sleep 5
    printf 'F3\n'
    t=$((t + 14))
  done
}
feed | "$ROOT/scripts/pulse-sandbox.sh" run.wav -- "$CLI" runner --verbose --seed 4 --activity 6 \
  --snr 8 --fading 0.3 --static 2 --qrm 2 --wpm 28 --log run.json 2> run.err || true
grep -E "played|underran|cannot" run.err || true
