# Shared by the bench scripts: scripts/common.sh, and the set-up every bench
# makes once it has read its options.

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

# Process groups (started with setsid) that end with the bench.
BENCH_GROUPS=()

bench_exit() {
  local pid
  for pid in "${BENCH_GROUPS[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}

# bench_setup [BUILD_DIR]: BUILD, the build to measure (default build/), and
# CLI, its vellicord-cli, which must be built; WORK, a scratch folder removed
# when the bench ends, which becomes the working folder. It holds the
# checkout's code table and an empty settings file, so that vellicord-cli
# keys with the defaults whatever the desktop program's own files hold.
bench_setup() {
  BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
  CLI="$BUILD/src/vellicord-cli"
  [ -x "$CLI" ] || { echo "no $CLI: build first" >&2; exit 1; }
  WORK="$(mktemp -d)"
  trap bench_exit EXIT
  trap 'exit 130' INT TERM
  cd "$WORK"
  cp "$ROOT/Vellicord.dat" .
  : > Vellicord.ini
}
