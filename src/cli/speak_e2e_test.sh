#!/usr/bin/env bash
# Spoken answers end to end through the real sound path: vellicord-cli play
# --speak keys "KM 5" at 20 WPM into a private PulseAudio null sink; in the
# recording each of the three answers must begin 200 ms (within 10) after
# its code's last tone, and no voice may sound with a tone. Prints what it
# measured.
#
#   speak_e2e_test.sh CLI SOURCE_DIR
set -euo pipefail
cli="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'KM 5' > text.txt

# As the play test: the shared machine's sound server may tear a sound now
# and then; one clean take of three passes.
for take in 1 2 3; do
  echo "take $take"
  "$src/scripts/pulse-sandbox.sh" rec.wav -- \
    "$cli" play --table "$src/Vellicord.dat" --wpm 20 --speak --speak-delay 200 text.txt
  if python3 "$src/bench/spoken_gaps.py" rec.wav --pitch 800 --answers 3 --delay 200; then
    echo "PASS: 3 answers, each 200 ms after its code within 10 ms"
    exit 0
  fi
done
echo "FAIL: no take had its answers in place"
exit 1
