#!/usr/bin/env python3
"""Two recordings of the same keyed text, element by element.

  compare_timings.py A.wav B.wav [--tolerance MS] [--names A B]

Finds the tone bursts of each (bench/onsets.py's rule) and prints one line
per tone: for both, its length and the gap before it, and the differences.
A gap longer than 4.5 of the shortest tone is a word space: it is printed
but not compared (cwdaemon's libcw keys 10 dots where the standard, and
Vellicord, key 7). Exit status 0 when both hold as many tones and every
length and every gap within a word differs by at most the tolerance
(default 2 ms), 1 otherwise.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import onsets  # noqa: E402


def tones(path):
    """[(gap before, length)] in ms; the first tone's gap is 0."""
    x, rate = onsets.read_channel(path)
    found = onsets.find_bursts(x, rate, 0.02, 8)
    out, end = [], None
    for a, b in found:
        on, off = a * 1000.0 / rate, (b + 1) * 1000.0 / rate
        out.append((0.0 if end is None else on - end, off - on))
        end = off
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("--tolerance", type=float, default=2.0)
    p.add_argument("--names", nargs=2, default=["A", "B"])
    args = p.parse_args()
    a, b = tones(args.a), tones(args.b)
    na, nb = args.names
    shortest = min(t[1] for t in a + b) if a and b else 0
    print(f"{'':>4} {na + ' gap':>14} {'length':>8} {nb + ' gap':>14} {'length':>8} "
          f"{'d gap':>8} {'d length':>8}")
    worst, words = 0.0, 0
    for i in range(max(len(a), len(b))):
        if i >= len(a) or i >= len(b):
            print(f"{i:4} only in {na if i < len(a) else nb}")
            continue
        d_gap, d_len = b[i][0] - a[i][0], b[i][1] - a[i][1]
        word = max(a[i][0], b[i][0]) > 4.5 * shortest
        words += word
        worst = max(worst, abs(d_len), 0 if word else abs(d_gap))
        print(f"{i:4} {a[i][0]:14.1f} {a[i][1]:8.1f} {b[i][0]:14.1f} {b[i][1]:8.1f} "
              f"{d_gap:8.2f} {d_len:8.2f}{'  word space' if word else ''}")
    same = len(a) == len(b) and len(a) > 0 and worst <= args.tolerance
    print(f"{len(a)} and {len(b)} tones, {words} word spaces (not compared); largest difference "
          f"{worst:.2f} ms ({'within' if same else 'NOT within'} {args.tolerance:g} ms)")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
