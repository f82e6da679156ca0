#!/usr/bin/env bash
# End to end through the real sound path: vellicord-cli run plays its calls
# into a private PulseAudio null sink, and each call must sound at the speed
# the run shows for it, measured from the recording's tones: four calls from
# 20 WPM all answered wrong (20, 19, 18, 17 WPM), and four of a file of one
# call all answered right from 30 WPM (30, 31, 32, 33 WPM), recorded beside
# a run of an older version, which stays marked as sounded at one speed.
#
#   run_e2e_test.sh CLI SOURCE_DIR
set -euo pipefail
cli="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'K1ABC\n' > one-call.txt
# The first run records into a data folder of its own, never the user's.
export XDG_DATA_HOME="$work/first-data"

# answers LINE: four answers, each typed once its call has surely sounded
# (an answer waiting before its call ends would start the next call with no
# gap, and the two calls' tones would run together in the recording). The
# longest call of these runs, OM8SYW at 18 WPM, sounds for about 5.5 s.
answers() {
  for _ in 1 2 3 4; do sleep 7; echo "$1"; done
}

# take ANSWER [--every CALL] -- RUN-ARGS: the run with its answers on
# standard input, under the sandbox, measured by run_speeds.py. The sound
# server shares the machine and may drop a tone now and then, so up to three
# takes are made; the first clean take decides.
take() {
  local answer="$1"
  shift
  local measure=()
  while [ "$1" != "--" ]; do measure+=("$1"); shift; done
  shift
  for n in 1 2 3; do
    echo "take $n: run $*"
    answers "$answer" | "$src/scripts/pulse-sandbox.sh" rec.wav -- \
      "$cli" run --table "$src/Vellicord.dat" "$@" > out.txt
    local status=0
    python3 "$src/bench/run_speeds.py" rec.wav "$src/Vellicord.dat" out.txt "${measure[@]}" ||
      status=$?
    [ "$status" -eq 0 ] && return 0
    cat out.txt
    [ "$status" -eq 2 ] || break  # a clean take at the wrong speeds
  done
  echo "FAIL: no take heard every call at the speed shown"
  return 1
}

take X -- --count 4 --wpm 20 --seed 7

# The rising run is recorded among a run of a version that sounded every
# call at one speed: the file keeps that run marked, and run says so. The
# settings and the runs are in the data folder, run from there.
data="$work/data/vellicord"
mkdir -p "$data"
cp one-call.txt "$data/"
cd "$data"
export XDG_DATA_HOME="$work/data"
: > Vellicord.ini
printf 'Vellicord runs 1\nRUN\t2027-01-01 10:00\t4920\t40\t40\t50\n' > Vellicord-runs.tsv
take K1ABC --every K1ABC -- --count 4 --wpm 30 --calls one-call.txt
grep -q "1 of the 2 best was recorded before the calls sounded at the speeds a run shows" out.txt ||
  { echo "FAIL: run does not say which runs sounded at one speed"; exit 1; }
[ "$(cut -f7 Vellicord-runs.tsv | tr '\n' ' ')" = "Vellicord runs 2 one-speed  " ] ||
  { echo "FAIL: the runs file lost the mark"; cat Vellicord-runs.tsv; exit 1; }
echo "PASS: every call sounded at the speed shown; the older run is marked"
