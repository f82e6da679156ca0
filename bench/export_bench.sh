#!/usr/bin/env bash
# Compressed export against ebook2cw, the Debian peer that writes MP3 and
# Ogg Vorbis from text: the same text (WORDS pseudo-random words of two to
# seven letters, the same every run) at 20 WPM and 800 Hz, mono 44.1 kHz,
# timed side by side in one run, with each file's size and bit rate.
#
#   bench/export_bench.sh [-w WORDS] [-n TAKES] [BUILD_DIR]   # defaults: 20000, 1, build
#
# ebook2cw runs with -b 32 (kbit/s, near our MP3's 35 at the default
# quality) and its default Vorbis quality; its rise and fall are 50 frames
# (1.1 ms), ours 2 and 4 ms. Each time is the best of TAKES runs (wall
# seconds, and CPU seconds: user + system).
set -euo pipefail
source "$(dirname "$0")/common.sh"

WORDS=20000
TAKES=1
while getopts "w:n:" opt; do
  case "$opt" in
    w) WORDS="$OPTARG" ;;
    n) TAKES="$OPTARG" ;;
    *) usage; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bench_setup "${1:-}"
install_missing "${BENCH_PACKAGES[@]}"

python3 - "$WORDS" > text.txt <<'PY'
import random, sys
rng = random.Random(20000)
words = ["".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(rng.randint(2, 7)))
         for _ in range(int(sys.argv[1]))]
for i in range(0, len(words), 12):
    print(" ".join(words[i:i + 12]))
PY

# best_of NAME OUTPUT COMMAND...: runs the command TAKES times, prints a row.
best_of() {
  local name="$1" out="$2" best_wall="" best_cpu=""
  shift 2
  for _ in $(seq "$TAKES"); do
    rm -f "$out"
    /usr/bin/time -f "%e %U %S" -o time.txt "$@" >/dev/null 2>&1
    read -r wall user sys < time.txt
    local cpu
    cpu="$(echo "$user + $sys" | bc)"
    if [ -z "$best_wall" ] || [ "$(echo "$wall < $best_wall" | bc)" = 1 ]; then
      best_wall="$wall"
      best_cpu="$cpu"
    fi
  done
  local bytes seconds
  bytes="$(stat -c %s "$out")"
  seconds="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out")"
  printf "%-26s %8.2f s wall %8.2f s CPU %10d bytes %6.1f kbit/s %9.1f s audio\n" \
    "$name" "$best_wall" "$best_cpu" "$bytes" "$(echo "$bytes * 8 / $seconds / 1000" | bc -l)" "$seconds"
}

echo "$WORDS words, $(wc -c < text.txt) bytes, 20 WPM, 800 Hz; best of $TAKES"
best_of "vellicord-cli MP3" ours.mp3 "$CLI" render --wpm 20 --tone 800 text.txt ours.mp3
best_of "ebook2cw MP3 (-b 32)" eb.mp3 ebook2cw -w 20 -f 800 -s 44100 -b 32 -c - -o eb text.txt
best_of "vellicord-cli Ogg Vorbis" ours.ogg "$CLI" render --wpm 20 --tone 800 text.txt ours.ogg
best_of "ebook2cw Ogg Vorbis (-O)" eb.ogg ebook2cw -O -w 20 -f 800 -s 44100 -c - -o eb text.txt
