#!/usr/bin/env bash
# Installs what is missing, builds Vellicord and starts the desktop program.
#
#   ./run.sh                          install, build, start
#   ./run.sh --start                  start (build only if it was never built)
#   ./run.sh --install-desktop-entry  install, build, add Vellicord to the desktop's menu
#
# The program keeps Vellicord.dat and Vellicord.ini in its data folder,
# ${XDG_DATA_HOME:-$HOME/.local/share}/vellicord, and copies the shipped code
# table, the practice word list and a ReadMe.txt there when they are missing.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

PROGRAM="$ROOT/build/src/app/vellicord"
DATA="${XDG_DATA_HOME:-$HOME/.local/share}"

install_desktop_entry() {
  local apps="$DATA/applications" icons="$DATA/icons/hicolor/scalable/apps"
  local completions="$DATA/bash-completion/completions"
  mkdir -p "$apps" "$icons" "$completions"
  cp "$ROOT/data/vellicord.svg" "$icons/vellicord.svg"
  cp "$ROOT/build/src/vellicord-cli.bash" "$completions/vellicord-cli"
  sed "s|^Exec=.*|Exec=\"$ROOT/run.sh\" --start|" "$ROOT/data/vellicord.desktop" \
    > "$apps/vellicord.desktop"
  command -v update-desktop-database >/dev/null && update-desktop-database "$apps" || true
  echo "Installed $apps/vellicord.desktop and $icons/vellicord.svg"
  echo "(remove both files to take Vellicord off the menu again), and vellicord-cli's"
  echo "bash completion as $completions/vellicord-cli (for new shells)"
}

has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] ||
    [ "${QT_QPA_PLATFORM:-}" = offscreen ] || [ "${QT_QPA_PLATFORM:-}" = minimal ]
}

case "${1:-}" in
  --start)
    [ -x "$PROGRAM" ] || { install_missing "${PACKAGES[@]}"; build build -DCMAKE_BUILD_TYPE=RelWithDebInfo; }
    ;;
  --install-desktop-entry)
    install_missing "${PACKAGES[@]}"
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    install_desktop_entry
    exit 0
    ;;
  "")
    install_missing "${PACKAGES[@]}"
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac

if ! has_display; then
  cat <<MSG
Vellicord is built, but there is no display to show its window on
(neither DISPLAY nor WAYLAND_DISPLAY is set). Start it from a desktop
session with ./run.sh, or on a remote machine with 'ssh -X' or under a
virtual display:  xvfb-run ./run.sh
Without any display, the command line works:
  "$ROOT/build/src/vellicord-cli" render INPUT.txt OUTPUT.wav
  "$ROOT/build/src/vellicord-cli" play INPUT.txt
MSG
  exit 0
fi

exec "$PROGRAM"
