#!/usr/bin/env bash
# MIDI keys through RtMidi's JACK back end: a dummy JACK server of this
# run's own, a test client that plays key timings as an adapter's notes,
# and vellicord-cli decode-keying --midi decoding them live: the USB
# adapter's straight-key note, and the small adapter's dot paddle with the
# keyer set to straight keys; keying --midi, its timings decoded from the
# file it printed; then the desktop program's sending page under
# Xvfb, its key source the test client, reporting what it decoded (as
# send_e2e_test.sh reads it). Then, where the latency benchmark is built,
# the note's time to the sidetone's onset in the sound sandbox (figures
# printed, not judged).
#
#   midi_e2e_test.sh VELLICORD_CLI KEY_CLIENT SOURCE_DIR VELLICORD [LATENCY_BENCH]
#
# Exit status 77 (skipped) when jackd, xvfb-run or xdotool is not installed.
set -euo pipefail
cli="$1" client="$2" root="$3" app="$4" bench="${5:-}"
for tool in jackd xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: '$tool' not found (apt-get install jackd2 xvfb xdotool)"; exit 77; }
done

work="$(mktemp -d)"
jack_pid=""
pids=()  # the clients and decoders still running
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$jack_pid" ]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$root/Vellicord.dat" .
: > Vellicord.ini

# A server of this run's own, named apart from any other on the machine.
# The server, the client and the decoder at real-time priority where the
# system grants it, so that a busy machine does not change the keying.
rt=()
if chrt -f 1 true 2>/dev/null; then rt=(chrt -f 1); fi
export JACK_DEFAULT_SERVER="vellicord-test-$$" JACK_NO_START_SERVER=1
start_jack() {  # FRAMES: a cycle of FRAMES at 48 kHz
  if [ -n "$jack_pid" ]; then kill "$jack_pid"; wait "$jack_pid" 2>/dev/null || true; jack_pid=""; fi
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$1" -w $(($1 * 1000000 / 48000)) >jackd.log 2>&1 &
  jack_pid=$!
  for _ in $(seq 1 100); do
    jack_lsp >/dev/null 2>&1 && return 0
    kill -0 "$jack_pid" 2>/dev/null || { cat jackd.log; exit 1; }
    sleep 0.05
  done
  echo "jackd did not start"; cat jackd.log; exit 1
}
# RtMidi stamps a JACK note with the time of the cycle it came in, and a
# client that misses a cycle on a busy machine loses its events: for the
# keying decoded, cycles of 5.3 ms, which a shared machine keeps.
start_jack 256

wait_for() {  # FILE TEXT: until FILE holds TEXT (10 s)
  for _ in $(seq 1 200); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
  echo "timed out waiting for '$2' in $1:"; cat "$1"; return 1
}

status=0
decode() {  # TEXT NOTE [keying] DECODE-KEYING-OPTIONS...
  local text="$1" note="$2" command=decode-keying
  shift 2
  if [ "${1:-}" = keying ]; then command=keying; shift; fi
  "$cli" keying --wpm 22 "$text" > timings.txt
  rm -f go client.out decoded.txt decoder.err
  mkfifo go
  exec 4<>go
  "${rt[@]}" "$client" "$note" < timings.txt 3<go > client.out &
  local client_pid=$!
  pids+=("$client_pid")
  wait_for client.out ready
  "${rt[@]}" "$cli" "$command" --wpm 22 --midi jack:keytest "$@" > decoded.txt 2> decoder.err &
  local decoder_pid=$!
  pids+=("$decoder_pid")
  wait_for decoder.err "keying from"
  echo go >&4
  wait "$client_pid"
  kill -INT "$decoder_pid"
  wait "$decoder_pid" || { echo "decode-keying failed:"; cat decoder.err; status=1; }
  exec 4>&-
  local got
  if [ "$command" = keying ]; then
    # The timings keyed live, decoded from the file.
    got="$("$cli" decode-keying --wpm 22 decoded.txt)"
  else
    got="$(cat decoded.txt)"
  fi
  if [ "$got" = "$text" ]; then
    echo "ok: note $note ($command $*): $got"
  else
    echo "FAIL: note $note ($command $*): decoded '$got', keyed '$text'"
    cat decoder.err
    status=1
  fi
}
decode "CQ CQ DE JA1ABC K" 0
decode "PARIS 73 TEST" 20 --adapter small --keyer straight
decode "TEST DE JA1ABC" 0 keying

# The sending page, keyed by the client's straight-key note (the straight
# key keys in every keyer mode).
page() {  # TEXT
  local text="$1" home="$work/page"
  mkdir -p "$home/vellicord"
  printf '[WAIGHT]\r\nSpeed=2200\r\n[KEYSOURCE]\r\nSource=midi\r\nMidiPort=jack:keytest\r\n' \
    > "$home/vellicord/Vellicord.ini"
  "$cli" keying --wpm 22 "$text" > timings.txt
  rm -f go client.out
  mkfifo go
  exec 4<>go
  "${rt[@]}" "$client" 0 < timings.txt 3<go > client.out &
  local client_pid=$!
  pids+=("$client_pid")
  wait_for client.out ready
  XDG_DATA_HOME="$home" VELLICORD_SEND_REPORT="$home/report.txt" \
    xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
      set -e
      "$0" >/dev/null 2>&1 &
      app_pid=$!
      trap "kill $app_pid 2>/dev/null || true; wait $app_pid 2>/dev/null || true" EXIT
      main=$(timeout 30 xdotool search --sync --onlyvisible --name "^Vellicord")
      timeout 10 xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+t
      timeout 30 xdotool search --sync --onlyvisible --name "^Send practice$" >/dev/null
      sleep 1
      echo go >&4
      while kill -0 "$1" 2>/dev/null; do sleep 0.1; done
      sleep 1.5
    ' "$app" "$client_pid"
  exec 4>&-
  local got
  got="$(sed -n 's/^text //p' "$home/report.txt" 2>/dev/null || true)"
  if [ "$got" = "$text" ]; then
    echo "ok: the sending page: $got"
  else
    echo "FAIL: the sending page decoded '$got', keyed '$text'"
    status=1
  fi
}
page "CQ DE JA1ABC"

if [ -n "$bench" ]; then
  # For the figures, cycles of 1.3 ms, as bench/midi_latency_bench.sh.
  start_jack 64
  echo "note to sidetone onset, in the sound sandbox:"
  "$root/scripts/pulse-sandbox.sh" rec.wav -- "$bench" 20
  python3 "$root/bench/sidetone_latency.py" rec.wav
fi
exit "$status"
