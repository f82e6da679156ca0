#!/usr/bin/env bash
# tlf, Debian's contest logger, keys through vellicord-cli cwdaemon: run in
# tmux, it calls CQ (F1), a call is typed and the exchange sent (F3); the
# sound is recorded in a private PulseAudio sandbox and decoded back with
# vellicord-cli decode-audio.
#
#   tlf_e2e_test.sh CLI SOURCE_DIR
# Exit status 77 (skipped) when tlf or tmux is not installed.
set -euo pipefail
cli="$1"
src="$2"
for tool in tlf tmux; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
socket="vellicord-tlf-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
port="$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir rules
cat > rules/vtest <<CFG
CONTEST=vtest
LOGFILE=vtest.log
F1=CQ TEST DE % K
F3=@ 5NN 14
CFG
cat > logcfg.dat <<CFG
RULES=vtest
CALL=N0CALL
NETKEYER
NETKEYERHOST=127.0.0.1
NETKEYERPORT=$port
CWSPEED=24
CFG
cq="CQ TEST DE N0CALL K"
exchange="DL1ABC 5NN 14"
# How long each message keys at 24 WPM (its last key-up), and a second more.
lasts() { "$cli" keying --table "$src/Vellicord.dat" --wpm 24 "$1" | tail -1 | awk '{print int($2 / 1000) + 2}'; }

cat > session.sh <<SH
set -euo pipefail
"$cli" cwdaemon --port $port --table "$src/Vellicord.dat" > server.log 2>&1 &
server=\$!
sleep 0.5
tmux -L "$socket" new-session -d -s tlf -x 100 -y 30 "tlf -f logcfg.dat 2> tlf.log"
sleep 6                       # tlf reads its data, then waits for a key
tmux -L "$socket" send-keys -t tlf Enter
sleep 2
tmux -L "$socket" send-keys -t tlf F1
sleep $(lasts "$cq")
tmux -L "$socket" send-keys -t tlf DL1ABC
sleep 0.5
tmux -L "$socket" send-keys -t tlf F3
sleep $(lasts "$exchange")
tmux -L "$socket" kill-server
kill -TERM \$server
wait \$server
SH

for take in 1 2 3; do
  echo "take $take"
  "$src/scripts/pulse-sandbox.sh" rec.wav -- bash session.sh
  decoded="$("$cli" decode-audio --table "$src/Vellicord.dat" rec.wav)"
  echo "decoded: $decoded"
  if [ "$decoded" = "$cq $exchange" ]; then
    cat server.log
    echo "PASS"
    exit 0
  fi
done
cat server.log tlf.log 2>/dev/null || true
echo "FAIL: expected '$cq $exchange'"
exit 1
