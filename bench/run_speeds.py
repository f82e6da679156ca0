#!/usr/bin/env python3
"""The speed each call of a callsign run was heard at, from a recording of
the run (vellicord-cli run under scripts/pulse-sandbox.sh), against the speed
the run showed for it.

  run_speeds.py RECORDING.wav TABLE RUN-OUTPUT [--every CALL] [--tolerance PERCENT]

RUN-OUTPUT is what the run printed: its "N/M  W WPM" prompts give each call's
speed shown, its "wrong: CALL" lines the calls (answer every call wrong), or
with --every each call is CALL (a file of that one call, answered right).
The recording's tone bursts are laid onto the calls' dots and dashes in
order; a call's dot is the median over its tones of a dot's length and a
dash's third (the first tone of a stream may lose a few ms). Prints a line a
call: its dot in ms and the speed that dot is at (PARIS, 50 dots), and the
speed shown. Exit status 0 when every call was heard within the tolerance
(default 2 %) of its speed shown, 1 otherwise, 2 when the tones recorded
do not match the calls (a take to make again). Python standard library only.
"""
import argparse
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import onsets  # noqa: E402
import play_schedule  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("wav")
    ap.add_argument("table")
    ap.add_argument("output")
    ap.add_argument("--every")
    ap.add_argument("--tolerance", type=float, default=2.0)
    a = ap.parse_args()

    text = open(a.output, encoding="utf-8").read()
    shown = [int(w) for w in re.findall(r"\d+/\d+\s+(\d+) WPM", text)]
    calls = [a.every] * len(shown) if a.every else re.findall(r"wrong: (\S+)", text)
    if not calls or len(shown) != len(calls):
        print(f"run_speeds.py: {len(calls)} calls and {len(shown)} speeds in the run's output")
        return 1
    table = play_schedule.load_table(a.table)
    codes = []
    for call in calls:
        code = [e for tok in play_schedule.tokens(call) for e in table.get(tok, "") if e in ".-"]
        codes.append(code)

    x, rate = onsets.read_channel(a.wav)
    bursts = [(e - s + 1) * 1000.0 / rate for s, e in onsets.find_bursts(x, rate, 0.02, 8)]
    expected = sum(len(c) for c in codes)
    if len(bursts) != expected:
        print(f"run_speeds.py: {len(bursts)} tones recorded, the calls key {expected}")
        return 2
    ok = True
    i = 0
    for n, (call, wpm, code) in enumerate(zip(calls, shown, codes), 1):
        dots = [length / (3 if e == "-" else 1) for e, length in zip(code, bursts[i:])]
        i += len(code)
        dot = statistics.median(dots)
        heard = 1200 / dot
        good = abs(heard - wpm) <= wpm * a.tolerance / 100
        ok &= good
        print(f"call {n} {call:<8} shown {wpm:2d} WPM: dot {dot:5.1f} ms, heard {heard:4.1f} WPM"
              + ("" if good else "  <- not the speed shown"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
