#!/usr/bin/env bash
# The main window's stored position under real window managers: under Xvfb,
# the window test that opens and closes the window three times runs once
# under each manager found here. evilwm with a 20-pixel border puts a
# window's inside where the window asked its frame to be, the kind of
# manager a window crept under by a frame's width at every start; openbox
# places the frame as asked.
#
#   placement_e2e_test.sh GUI_TESTS
# Exit status 77 (skipped) when xvfb-run or every manager is missing.
set -euo pipefail
tests="$1"
command -v xvfb-run >/dev/null 2>&1 || { echo "SKIP: 'xvfb-run' not found (apt-get install xvfb)"; exit 77; }
managers=()
command -v evilwm >/dev/null 2>&1 && managers+=("evilwm -bw 20")
command -v openbox >/dev/null 2>&1 && managers+=("openbox")
if [ ${#managers[@]} -eq 0 ]; then
  echo "SKIP: no window manager found (apt-get install evilwm openbox)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/under.sh" <<'SH'
#!/usr/bin/env bash
# under.sh MANAGER... -- COMMAND...: COMMAND with MANAGER running.
manager=()
while [ "$1" != "--" ]; do manager+=("$1"); shift; done
shift
"${manager[@]}" >/dev/null 2>&1 &
pid=$!
sleep 1
status=0
"$@" || status=$?
kill "$pid" 2>/dev/null || true
exit "$status"
SH
chmod +x "$work/under.sh"
failed=0
for manager in "${managers[@]}"; do
  # shellcheck disable=SC2086
  if xvfb-run -a -s "-screen 0 1280x1024x24" "$work/under.sh" $manager -- \
      env QT_QPA_PLATFORM=xcb "$tests" \
      --gtest_filter=WindowTest.TheStoredPositionIsWhereTheWindowOpensAgain > "$work/out.txt" 2>&1 &&
      grep -q '\[       OK \]' "$work/out.txt"; then
    echo "PASS: $manager"
  else
    echo "FAIL: $manager"
    grep -E 'Failure|Which is|SKIPPED|Skipped' "$work/out.txt" || tail -5 "$work/out.txt"
    failed=1
  fi
done
exit "$failed"
