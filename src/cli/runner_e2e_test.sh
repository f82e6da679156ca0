#!/usr/bin/env bash
# End to end through the real sound path: a live vellicord-cli runner plays
# its band into a private PulseAudio null sink (no sound card needed) while
# a CQ is typed (F1) and the input ends 12 s later. The run's record must
# hold the CQ and a caller's answer, the recording the whole stream (the
# band's noise from start to end, no stretch of silence but where the band
# is muted for the CQ), and the sound output no underrun.
#
#   runner_e2e_test.sh CLI SOURCE_DIR
set -euo pipefail
cli="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir data

# The sound server shares the machine with the build and other tests: a
# dropout of its own now and then is no fault of ours, so up to three takes
# are made; one good take passes.
for take in 1 2 3; do
  echo "take $take"
  ( printf 'F1\n'; sleep 12 ) | "$src/scripts/pulse-sandbox.sh" rec.wav -- \
    "$cli" runner --table "$src/Vellicord.dat" --folder "$work/data" --seed 5 --wpm 30 --snr 10 \
    --verbose --log run.json 2> err.txt || { cat err.txt; continue; }
  cat err.txt
  if python3 - rec.wav run.json <<'PY'
import array, json, sys, wave
w = wave.open(sys.argv[1])
a = array.array('h', w.readframes(w.getnframes()))[::2]
rate = w.getframerate()
run = json.load(open(sys.argv[2]))
events = run["events"]
cq = [e for e in events if e["station"] < 0]
answers = [e for e in events if e["station"] >= 0 and e["kind"] == "sent"]
ok = True
if not cq or "CQ" not in cq[0]["text"]:
    print("FAIL: no CQ in the record"); ok = False
if not answers:
    print("FAIL: nobody answered"); ok = False
nonzero = [i for i, v in enumerate(a) if v]
if not nonzero:
    print("FAIL: nothing recorded"); sys.exit(1)
first, last = nonzero[0], nonzero[-1]
played = (last - first) / rate
if abs(played * 1000 - run["duration_ms"]) > 1500:
    print(f"FAIL: {played:.1f} s recorded of {run['duration_ms'] / 1000:.1f} s played"); ok = False
# After the CQ the band is never muted: no 20 ms of exact silence.
cq_end = first + int((answers[0]["time_ms"] - 300) * rate / 1000)
run_of, gaps = 0, 0
for v in a[cq_end:last]:
    run_of = run_of + 1 if v == 0 else 0
    gaps += run_of == rate // 50
if gaps:
    print(f"FAIL: {gaps} gaps of 20 ms in the band after the CQ"); ok = False
if ok:
    print(f"PASS: {played:.1f} s of band, the CQ and {len(answers)} answers, no gap")
sys.exit(0 if ok else 1)
PY
  then
    if grep -q "underran" err.txt; then echo "the output underran"; continue; fi
    exit 0
  fi
done
echo "FAIL: no take was whole"
exit 1
