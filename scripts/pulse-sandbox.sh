#!/usr/bin/env bash
# Runs one command against a private PulseAudio server with a single null
# sink and records what that sink plays into a WAV file (44,100 frames/s,
# 16-bit stereo). Needs no sound card, no display and no running sound
# server; everything it creates lives in one temporary folder that is removed
# at the end, and the user's own sound set-up is neither used nor touched.
#
#   scripts/pulse-sandbox.sh RECORDING.wav -- COMMAND [ARG...]
#
# The command runs with PULSE_SERVER pointing at the private server and with
# ALSA_CONFIG_PATH set to a configuration whose only devices, "default" and
# "pulse", play into it, so PortAudio (through ALSA) and PulseAudio clients
# alike are heard. Exit status: the command's, or 2 when the sandbox could
# not be set up.
#
# Debian packages: pulseaudio, pulseaudio-utils, libasound2-plugins.
set -euo pipefail

usage() { echo "usage: $0 RECORDING.wav -- COMMAND [ARG...]" >&2; exit 2; }
[ $# -ge 3 ] && [ "$2" = "--" ] || usage
recording="$1"
shift 2

for tool in pulseaudio pactl parecord; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$0: '$tool' not found (apt-get install pulseaudio pulseaudio-utils libasound2-plugins)" >&2
    exit 2
  fi
done

# The server and the recorder run at real-time priority where the system
# grants it (as root, or within RLIMIT_RTPRIO), so that on a busy machine a
# stall in the recording is the played program's, not theirs.
rt=()
if chrt -f 1 true 2>/dev/null; then rt=(chrt -f 1); fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/vellicord-pulse.XXXXXX")"
socket="$dir/native"
server_pid=""
recorder_pid=""

stop() {  # stop PID SIGNAL: signal one of our own children and reap it
  [ -n "$1" ] || return 0
  kill "-$2" "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$recorder_pid" INT  # parecord writes the WAV header's sizes on SIGINT
  stop "$server_pid" TERM
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server keeps its state, cookie and socket in the temporary folder.
# Clients may connect without a cookie; only the socket's owner can reach it.
# The null sink renders ahead in blocks as long as the recorder's latency
# (below). It never rewinds: a sink that rewinds takes back what it had
# already handed to the monitor, and the recording then loses the start of
# every new stream, though nothing was lost in what was played. So a new
# stream joins at the next block, and what is flushed goes on to the end of
# the block rendered: as a PipeWire server does, which plays in quanta of
# about 20 ms.
(
  export HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
  exec "${rt[@]}" pulseaudio --daemonize=no --system=no -n --use-pid-file=no --exit-idle-time=-1 \
    --disallow-exit --disable-shm=yes --no-cpu-limit --log-target=file:"$dir/server.log" \
    -L "module-null-sink sink_name=sandbox rate=44100 channels=2 format=s16le norewinds=1" \
    -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
    </dev/null >/dev/null 2>&1
) &
server_pid=$!

export PULSE_SERVER="unix:$socket" PULSE_COOKIE="$dir/no-cookie"
ready=""
for _ in $(seq 1 200); do  # up to 10 s on a busy machine
  if pactl info >/dev/null 2>&1; then ready=1; break; fi
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$ready" ]; then
  echo "$0: the private PulseAudio server did not start; its log:" >&2
  cat "$dir/server.log" >&2 2>/dev/null || true
  exit 2
fi
pactl set-default-sink sandbox >/dev/null

cat > "$dir/asound.conf" <<EOF
pcm.!default { type pulse server "unix:$socket" }
ctl.!default { type pulse server "unix:$socket" }
pcm.pulse { type pulse server "unix:$socket" }
ctl.pulse { type pulse server "unix:$socket" }
EOF
export ALSA_CONFIG_PATH="$dir/asound.conf"

# The recorder's latency, which is also the sink's block (20 ms, or
# RECORD_LATENCY_MS): long enough that a stall of the recorder on a busy
# machine loses nothing (the monitor drops what is not read in time; the
# recorder runs at real-time priority where it may), short enough that the
# sink plays new sound and ends flushed sound within about as long as a
# desktop's sound server does.
"${rt[@]}" parecord --device=sandbox.monitor --latency-msec="${RECORD_LATENCY_MS:-20}" --file-format=wav --format=s16le \
  --rate=44100 --channels=2 "$recording" </dev/null &
recorder_pid=$!

# The monitor's first moments are not delivered: play only once the recording
# has been running for a while (0.5 s of frames written).
for _ in $(seq 1 200); do
  size=$(stat -c %s "$recording" 2>/dev/null || echo 0)
  [ "$size" -gt $((44 + 44100 * 4 / 2)) ] && break
  kill -0 "$recorder_pid" 2>/dev/null || { echo "$0: parecord failed" >&2; exit 2; }
  sleep 0.05
done
sleep 0.5

status=0
"$@" || status=$?
sleep 0.5  # the last tone reaches the monitor
stop "$recorder_pid" INT
recorder_pid=""
exit "$status"
