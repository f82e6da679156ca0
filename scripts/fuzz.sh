#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang-14 (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each in turn.
#
#   scripts/fuzz.sh [SECONDS]      each target for SECONDS (default 10)
#   FUZZ_RUNS=N scripts/fuzz.sh    each target for N executions instead
#   FUZZ_TARGETS="render cli_options" scripts/fuzz.sh 60    only these
#
# Inputs found along the way are kept in build-fuzz/corpus/TARGET and reused
# by the next run; the seeds in fuzz/corpus are only read. A crash, a leak, a
# failed check or an input that runs longer than 10 s stops with an error and
# leaves the input in build-fuzz/artifacts/.
set -euo pipefail
source "$(dirname "$0")/common.sh"

SECONDS_EACH="${1:-10}"

install_missing cmake make clang-14 libclang-rt-14-dev

BUILD="$ROOT/build-fuzz"
use_compiler_cache
CC=clang-14 CXX=clang++-14 cmake -S "$ROOT/fuzz" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# The targets, each with its largest input: larger inputs only slow the
# search, and the formats' structure fits in these (the shipped code table, a
# seed, is 1.4 kB).
declare -A MAX_LEN=()
ALL_TARGETS=()
for t in code_table:2048 settings:256 text_decode:512 cli_options:256 render:256 \
         practice_stats:1024 word_list:512 key_timings:1024 run_scores:512 runner:512 \
         runner_runs:512 run_script:512 spoken_answers:68 skimmer:4096 cwdaemon_packet:512 key_source:256 receive:4096; do
  ALL_TARGETS+=("${t%%:*}")
  MAX_LEN[${t%%:*}]="${t#*:}"
done
TARGETS=(${FUZZ_TARGETS:-${ALL_TARGETS[*]}})
# No malloc fill and a smaller quarantine: about twice the executions per
# second, with every check of the sanitizers still on.
export ASAN_OPTIONS="${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=16}"

mkdir -p "$BUILD/artifacts"
# The targets' scratch files live here and go with it.
scratch="$(mktemp -d /dev/shm/vellicord-fuzz.XXXXXX 2>/dev/null || mktemp -d)"
# Each run writes its own log (fuzz_TARGET.log.PID, to follow a long run) and
# renames it to fuzz_TARGET.log when the target ends, however it ends: a short
# run started beside a long one no longer truncates the long one's log.
live=""
log=""
finish_log() { if [ -n "$live" ] && [ -f "$live" ]; then mv -f "$live" "$log"; fi; live=""; }
trap 'finish_log; rm -rf "$scratch"' EXIT
export VELLICORD_FUZZ_SCRATCH="$scratch"
for t in "${TARGETS[@]}"; do
  [ -n "${MAX_LEN[$t]:-}" ] || { echo "no fuzz target '$t' (targets: ${ALL_TARGETS[*]})" >&2; exit 2; }
  mkdir -p "$BUILD/corpus/$t"
  if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); else limit=(-max_total_time="$SECONDS_EACH"); fi
  echo "== fuzz_$t"
  log="$BUILD/fuzz_$t.log"
  live="$log.$$"
  rc=0
  "$BUILD/fuzz_$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len="${MAX_LEN[$t]}" \
      -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$t-" \
      "$BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t" >"$live" 2>&1 || rc=$?
  finish_log
  # libFuzzer ends with 72 when it is interrupted (Ctrl+C, SIGTERM): no finding.
  if [ "$rc" -eq 72 ]; then
    grep -a -E '^stat::number_of_executed_units' "$log" || true
    echo "fuzz_$t was interrupted; its log is in $log" >&2
    exit 130
  elif [ "$rc" -ne 0 ]; then
    tail -n 40 "$log"
    echo "fuzz_$t failed: the input is in $BUILD/artifacts/, the whole log in $log" >&2
    exit 1
  fi
  grep -E '^Done |^stat::(number_of_executed_units|average_exec_per_sec)' "$log"
done
