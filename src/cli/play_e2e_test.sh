#!/usr/bin/env bash
# End to end through the real sound path: vellicord-cli play keys "PARIS" at
# 20 WPM into a private PulseAudio null sink (no sound card needed); the
# recording must hold its 14 tones, each of the right length and at its
# place in the schedule.
#
#   play_e2e_test.sh CLI SOURCE_DIR
set -euo pipefail
cli="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'PARIS' > paris.txt
python3 "$src/bench/play_schedule.py" "$src/Vellicord.dat" PARIS 20 > expected.json

# The sound server shares the machine with the build and other tests: a
# dropout of its own now and then splits a tone, which is no fault of ours.
# So up to three takes are made; one exact take passes.
for take in 1 2 3; do
  echo "take $take"
  "$src/scripts/pulse-sandbox.sh" rec.wav -- \
    "$cli" play --table "$src/Vellicord.dat" --wpm 20 paris.txt
  if python3 "$src/bench/onsets.py" rec.wav --expect expected.json --tolerance 3; then
    echo "PASS: 14 tones, lengths and onsets within 3 ms"
    exit 0
  fi
done
echo "FAIL: no take matched the schedule"
exit 1
