#!/usr/bin/env bash
# Draws the README's picture of the receiver's accuracy: characters copied
# right against the SNR in 500 Hz, per speed, for a steady signal and under
# Rayleigh fading, ours beside multimon-ng's on the same files, with the SNR
# an ideal detector needs for 90 % of a steady signal marked per speed:
#   scripts/accuracy_picture.sh [TSV] [OUTPUT.png]
# TSV: the figures vellicord-receive-bench wrote (its fourth argument);
# without it the bench runs first (300 characters a cell, seed 1) and its
# table is printed. Default output docs/receive-accuracy.png. Draws with
# Debian's matplotlib, which it installs with multimon-ng if missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"
tsv="${1:-}"
out="${2:-$ROOT/docs/receive-accuracy.png}"
install_missing python3-matplotlib multimon-ng

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "$tsv" ]; then
  install_missing "${PACKAGES[@]}"
  build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  tsv="$work/figures.tsv"
  "$ROOT/build/bench/vellicord-receive-bench" "$ROOT/Vellicord.dat" 300 1 "$tsv"
fi

# Debian's Python, whose matplotlib that is (not a python3 of the user's
# own that may come first on the PATH).
/usr/bin/python3 - "$tsv" "$out" <<'PY'
import sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

rows = {}
for line in open(sys.argv[1]):
    table, wpm, snr, ours, peer, ideal = (line.rstrip("\n").split("\t") + [""] * 6)[:6]
    rows.setdefault(table, {}).setdefault(float(wpm), []).append(
        (float(snr), float(ours), float(peer) if peer else None, float(ideal) if ideal not in ("", "nan") else None))

tables = [t for t in ("steady", "fading") if t in rows]
titles = {"steady": "Steady signal", "fading": "Rayleigh fading at 0.3 Hz"}
fig, axes = plt.subplots(1, len(tables), figsize=(6.5 * len(tables), 5), squeeze=False)
colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
for ax, table in zip(axes[0], tables):
    for i, (wpm, cells) in enumerate(sorted(rows[table].items())):
        cells.sort()
        colour = colours[i % len(colours)]
        snrs = [c[0] for c in cells]
        ax.plot(snrs, [c[1] for c in cells], "-o", color=colour, markersize=3, label=f"{wpm:g} WPM")
        if any(c[2] is not None for c in cells):
            ax.plot(snrs, [c[2] for c in cells], ":", color=colour, linewidth=1)
        ideal = cells[0][3]
        if ideal is not None and table == "steady":  # the limit is the steady signal's
            ax.plot([ideal], [90], "D", color=colour, markersize=6, markeredgecolor="black")
    ax.axhline(90, color="grey", linewidth=0.6)
    ax.set_ylim(0, 101)
    ax.set_xlabel("SNR in 500 Hz (dB)")
    ax.set_ylabel("characters copied right (%)")
    ax.set_title(titles[table])
    ax.grid(alpha=0.3)
axes[0][0].legend(loc="lower right", fontsize=8,
                  title="solid: Vellicord, dotted: multimon-ng\n\u25c6 the ideal detector's 90 %", title_fontsize=8)
fig.tight_layout()
fig.savefig(sys.argv[2], dpi=100)
PY
echo "$out"
