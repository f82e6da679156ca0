#!/usr/bin/env bash
# Installs what is missing, builds Vellicord and runs it.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

install_missing "${PACKAGES[@]}"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

cd "$ROOT"
# Until the desktop program exists, render the bundled sample text.
./build/src/vellicord-cli render sample.txt sample.wav
echo "Wrote $ROOT/sample.wav"
