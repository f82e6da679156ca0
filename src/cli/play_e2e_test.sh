#!/usr/bin/env bash
# End to end through the real sound path: vellicord-cli play keys "PARIS" at
# 20 WPM into a private PulseAudio null sink (no sound card needed); the
# recording must hold its 14 tones with the right lengths and gaps.
#
#   play_e2e_test.sh CLI SOURCE_DIR
set -euo pipefail
cli="$1"
src="$2"
tools="$src/../shared/tools"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'PARIS' > paris.txt
python3 "$src/bench/play_schedule.py" "$src/Vellicord.dat" PARIS 20 > expected.json

check() {
  python3 - <<'PY'
import json, sys
exp, got = json.load(open("expected.json")), json.load(open("found.json"))
print("expected", exp)
print("found   ", got)
if len(got) != 14 or len(exp) != 14:
    sys.exit(f"FAIL: {len(got)} tones recorded, 14 expected")
TOL = 3.0  # ms
for i, (g, e) in enumerate(zip(got, exp)):
    if abs(g[1] - e[1]) > TOL:
        sys.exit(f"FAIL: tone {i} lasts {g[1]:.2f} ms, expected {e[1]:.2f}")
    if i and abs((g[0] - got[i-1][0]) - (e[0] - exp[i-1][0])) > TOL:
        sys.exit(f"FAIL: tone {i} starts {g[0] - got[i-1][0]:.2f} ms after the one before, "
                 f"expected {e[0] - exp[i-1][0]:.2f}")
print("PASS: 14 tones, lengths and gaps within 3 ms")
PY
}

# A sound server on a busy machine can drop a few ms now and then (it shows
# as a split tone); such a glitch is not ours, so up to three takes are made.
for take in 1 2 3; do
  echo "take $take"
  "$tools/pulse-sandbox.sh" rec.wav -- "$cli" play --table "$src/Vellicord.dat" --wpm 20 paris.txt
  python3 "$tools/onsets.py" rec.wav --json > found.json
  if check; then exit 0; fi
done
exit 1
