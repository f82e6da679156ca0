#!/usr/bin/env bash
# Listening live through the real PortAudio input, in the private PulseAudio
# sandbox: vellicord-cli play keys a text into the sandbox's sink while
# vellicord-listen-bench listens to its monitor (the default input there)
# and prints how long after its character space had passed each character
# was handed on, capture and buffering included.
#
#   bench/listen_bench.sh [-w WPM] [BUILD_DIR]    (default 25 WPM)
set -euo pipefail
source "$(dirname "$0")/common.sh"

WPM=25
while getopts "w:" opt; do
  case "$opt" in
    w) WPM="$OPTARG" ;;
    *) usage >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bench_setup "${1:-}"
BENCH="$BUILD/bench/vellicord-listen-bench"
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }

printf 'CQ CQ CQ DE DL1ABC DL1ABC DL1ABC PSE K VVV TEST DE G4XYZ G4XYZ K' > text.txt
cat > both.sh <<INNER
#!/usr/bin/env bash
set -eu
"$BENCH" Vellicord.dat 40 > listened.txt &
bench=\$!
sleep 1
"$CLI" play --wpm "$WPM" --tone 700 text.txt
wait \$bench
INNER
chmod +x both.sh
"$ROOT/scripts/pulse-sandbox.sh" rec.wav -- ./both.sh
cat listened.txt
