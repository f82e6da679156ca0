#!/usr/bin/env bash
# Fails when a translation lags behind the windows' texts: a text of the
# window folders that a catalogue does not hold yet (run `cmake --build
# build --target update_translations`, then translate it in Qt Linguist),
# or a text a catalogue holds unfinished.
#   translations_test.sh LUPDATE LRELEASE SOURCE_DIR
set -euo pipefail
lupdate="$1"
lrelease="$2"
src="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mapfile -t sources < <(find "$src/src/app" "$src/src/dialogs" "$src/src/charts" \
  -name '*.cpp' -o -name '*.h' | grep -v '_test\.cpp$' | sort)
failed=0
for ts in "$src"/translations/vellicord_*.ts; do
  name="$(basename "$ts")"
  cp "$ts" "$work/$name"
  report="$("$lupdate" -no-obsolete -locations none -I "$src/src" "${sources[@]}" -ts "$work/$name" 2>&1)"
  if ! cmp -s "$ts" "$work/$name"; then
    echo "$name lags behind the texts of the windows:"
    echo "$report" | grep -i "found" || true
    diff "$ts" "$work/$name" | grep '^>.*<source>' | head -20 || true
    failed=1
  fi
  released="$("$lrelease" "$ts" -qm "$work/${name%.ts}.qm" 2>&1)"
  echo "$name: $(echo "$released" | grep -o '[0-9]* finished and [0-9]* unfinished')"
  if ! echo "$released" | grep -q ' 0 unfinished'; then
    echo "$name has unfinished translations"
    failed=1
  fi
done
exit "$failed"
