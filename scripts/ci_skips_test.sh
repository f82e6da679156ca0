#!/usr/bin/env bash
# Under CI a skipped test fails the run, elsewhere it does not: run_ctest
# (scripts/common.sh, as test.sh runs the suites) over a small test project
# with a test that passes and one that skips (exit 77), and over one whose
# tests all pass.
#
#   ci_skips_test.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

project() {  # DIR SKIPS(0|1)
  mkdir -p "$1"
  {
    echo 'cmake_minimum_required(VERSION 3.25)'
    echo 'project(skips NONE)'
    echo 'enable_testing()'
    echo 'add_test(NAME passes COMMAND sh -c "exit 0")'
    if [ "$2" = 1 ]; then
      echo 'add_test(NAME needs_a_tool COMMAND sh -c "exit 77")'
      echo 'set_tests_properties(needs_a_tool PROPERTIES SKIP_RETURN_CODE 77)'
    fi
  } > "$1/CMakeLists.txt"
  cmake -S "$1" -B "$1/build" >/dev/null
}
project "$work/skips" 1
project "$work/passes" 0

status=0
expect() {  # WANT(0|1) CI_VALUE DIR
  local got=0
  CI="$2" run_ctest "$3/build" >"$work/log" 2>&1 || got=1
  if [ "$got" != "$1" ]; then
    echo "FAIL: CI='$2' over $(basename "$3"): status $got, not $1"
    cat "$work/log"
    status=1
  fi
}
expect 0 "" "$work/skips"
expect 0 false "$work/skips"
expect 1 true "$work/skips"
grep -q "needs_a_tool" "$work/log" || { echo "FAIL: the skipped test is not named"; status=1; }
expect 0 true "$work/passes"
[ "$status" = 0 ] && echo "PASS: a skip fails under CI only"
exit "$status"
