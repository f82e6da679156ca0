#!/usr/bin/env bash
# Measures live sending through the real PortAudio path: plays practice text
# at 40 and 12 WPM into a private PulseAudio null sink, records it, and
# compares every tone's onset with the schedule (tone = its buffer, gap = its
# length truncated to whole ms), aligned by the median offset. Then measures
# the time from OpenDevice to the first tone and the Stop latency.
#
#   bench/play_bench.sh [BUILD_DIR] [RUNS]      (defaults: build, 2)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
RUNS="${2:-2}"
CLI="$BUILD/src/vellicord-cli"
SANDBOX="$ROOT/../shared/tools/pulse-sandbox.sh"
ONSETS="$ROOT/../shared/tools/onsets.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# About 200 elements: words with letters, figures and punctuation.
text="CQ CQ DE JA1VLC JA1VLC PSE K = TNX FER CALL UR RST 599 5NN HR QTH TOKYO ? 73 ES GL"
printf '%s' "$text" > "$work/text.txt"
cd "$work"  # no Vellicord.ini here: the defaults apply

for wpm in 40 12; do
  python3 "$ROOT/bench/play_schedule.py" "$ROOT/Vellicord.dat" "$text" "$wpm" > expected.json
  for run in $(seq 1 "$RUNS"); do
    "$SANDBOX" rec.wav -- "$CLI" play --table "$ROOT/Vellicord.dat" --wpm "$wpm" text.txt >/dev/null
    python3 "$ONSETS" rec.wav --json > found.json
    python3 - "$wpm" "$run" <<'PY'
import json, statistics, sys
exp, got = json.load(open("expected.json")), json.load(open("found.json"))
head = f"{sys.argv[1]} WPM run {sys.argv[2]}: {len(got)}/{len(exp)} tones"
if len(got) != len(exp):
    sys.exit(print(head + ": counts differ (a dropout split a tone, or a tone was lost)"))
offsets = [g[0] - e[0] for g, e in zip(got, exp)]
med = statistics.median(offsets)
err = sorted(abs(o - med) for o in offsets)
p99 = err[min(len(err) - 1, int(0.99 * len(err)))]
dur = max(abs(g[1] - e[1]) for g, e in zip(got, exp))
print(f"{head}, onset error p99 {p99:.3f} ms, max {err[-1]:.3f} ms, "
      f"duration error max {dur:.3f} ms")
PY
  done
done

"$SANDBOX" rec.wav -- "$BUILD/bench/vellicord-play-bench"
