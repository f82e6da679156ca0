#!/usr/bin/env python3
"""Reaction times of instant recognition against the recorded sound, from a
recording of vellicord-reaction-bench.

  reaction_lag.py RECORDING.wav EVENTS.json

EVENTS.json holds, per answer, the delay xdotool was asked to press its key
after the character's end, the sender's report of the character's first
tone start and last tone end, the key event's X server stamp, and the
reaction time the drill measured, all on the sound card's clock (s). The
recording is laid onto the card's clock by the median offset of the
characters' first recorded tones from the sender's report; each
character's recorded end is the end of its last recorded tone. Prints, over
the answers: the measured reaction time less the delay asked for (the
figure the drill promises within 5 ms on the median), the key's true delay
after the recorded end (the X stamp less the recorded end) less the delay
asked for (xdotool's own timing), and the measured time less the true one
(the drill's error against the sound).
Python standard library only.
"""
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from onsets import find_bursts, read_channel  # noqa: E402


def spread(values):
    s = sorted(values)
    return f"median {statistics.median(s):+.1f} ms, min {s[0]:+.1f}, max {s[-1]:+.1f}"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    x, rate = read_channel(sys.argv[1])
    with open(sys.argv[2]) as f:
        trials = json.load(f)["trials"]
    bursts = [(a / rate, b / rate) for a, b in find_bursts(x, rate, 0.02, 8)]
    if not bursts or not trials:
        sys.exit("reaction_lag.py: no tones recorded")
    offset0 = bursts[0][0] - trials[0]["first_start"]
    firsts = [min(range(len(bursts)), key=lambda i: abs(bursts[i][0] - t["first_start"] - offset0))
              for t in trials]
    offset = statistics.median(bursts[i][0] - t["first_start"] for i, t in zip(firsts, trials))
    asked, promised, xdotool, error, report = [], [], [], [], []
    for n, (t, first) in enumerate(zip(trials, firsts)):
        # The character's tones: from its first to the last before the next one's first.
        last = (firsts[n + 1] if n + 1 < len(firsts) else len(bursts)) - 1
        recorded_end = bursts[last][1] - offset
        true_ms = (t["key"] - recorded_end) * 1000
        promised.append(t["measured_ms"] - t["delay_ms"])
        xdotool.append(true_ms - t["delay_ms"])
        error.append(t["measured_ms"] - true_ms)
        report.append((recorded_end - t["end"]) * 1000)
        asked.append(t["delay_ms"])
    marks = "".join(t["mark"] for t in trials)
    print(f"{len(trials)} answers at {min(asked)} to {max(asked)} ms after the character's end "
          f"(marks {marks})")
    print(f"measured reaction less the delay asked for: {spread(promised)} (target: median "
          f"within +-5 ms)")
    print(f"key's X stamp after the recorded end, less the delay asked for (xdotool): "
          f"{spread(xdotool)}")
    print(f"measured reaction less the key's true delay after the recorded end: {spread(error)}")
    print(f"recorded ends less the sender's report (after the median offset of the first "
          f"tones): {spread(report)}")


if __name__ == "__main__":
    main()
