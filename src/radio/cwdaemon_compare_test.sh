#!/usr/bin/env bash
# The same datagrams to Debian's cwdaemon (its PulseAudio output) and to
# vellicord-cli cwdaemon, each recorded in a private PulseAudio sandbox: the
# two key the same text with every tone's onset and length within 2 ms of
# each other, as is every gap within a word (compare_timings.py prints both,
# tone by tone). The word spaces are printed, not compared: cwdaemon's libcw
# keys 10 dots where the standard, and Vellicord, key 7.
#
#   cwdaemon_compare_test.sh CLI SOURCE_DIR
# Exit status 77 (skipped) when cwdaemon is not installed.
set -euo pipefail
cli="$1"
src="$2"
command -v cwdaemon >/dev/null 2>&1 || { echo "cwdaemon is not installed"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
port="$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
packets=('\e224' '\ehdone' 'CQ TEST DE N0CALL 5NN')

# SERVER... : starts the server, sends the datagrams once it listens, waits
# for the reply that says the text has been keyed, ends the server.
cat > serve.sh <<SH
set -euo pipefail
"\$@" &
pid=\$!
sleep 1
python3 "$src/src/radio/cwdaemon_client.py" $port ${packets[*]@Q}
sleep 0.5
kill -TERM \$pid
wait \$pid || true
SH

# The sound server shares the machine with the build and other tests: up to
# three takes, one of which must agree.
for take in 1 2 3; do
  echo "take $take"
  "$src/scripts/pulse-sandbox.sh" cwdaemon.wav -- bash serve.sh \
    cwdaemon -n -x p -d null -p "$port" -s 24 -y n > cwdaemon.log 2>&1
  "$src/scripts/pulse-sandbox.sh" vellicord.wav -- bash serve.sh \
    "$cli" cwdaemon --port "$port" --table "$src/Vellicord.dat" --wpm 24 \
    > vellicord.log 2>&1
  if python3 "$src/src/radio/compare_timings.py" cwdaemon.wav vellicord.wav \
       --names cwdaemon vellicord --tolerance 2; then
    echo "PASS"
    exit 0
  fi
done
cat cwdaemon.log vellicord.log
echo "FAIL: no take agreed within 2 ms"
exit 1
