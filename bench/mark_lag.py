#!/usr/bin/env python3
"""How long after its sound the window marked each character, from a
recording of vellicord-mark-bench.

  mark_lag.py RECORDING.wav EVENTS.json

EVENTS.json holds the moment of Play, the tokens' starts as the sender
reported them and the moves of the window's mark, all on the sound card's
clock (s). Each token's
first tone is the recorded burst nearest to its start once the recording is
laid onto the card's clock by the median offset; the lag is the mark's move
less that burst's onset. Prints the lags' median and maximum, the tokens the
mark never reached, how far the onsets lie from the sender's report, and the
time from Play to the first tone by the card's clock.
Python standard library only.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from onsets import find_bursts, read_channel  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    x, rate = read_channel(sys.argv[1])
    with open(sys.argv[2]) as f:
        events = json.load(f)
    tokens, moves = events["tokens"], dict((c, t) for c, t in reversed(events["moves"]))
    onsets = [s / rate for s, _ in find_bursts(x, rate, 0.02, 8)]
    if not onsets or not tokens:
        sys.exit("mark_lag.py: no tones recorded")
    offset0 = onsets[0] - tokens[0][1]
    nearest = [min(onsets, key=lambda o: abs(o - start - offset0)) for _, start in tokens]
    offsets = sorted(o - start for o, (_, start) in zip(nearest, tokens))
    offset = offsets[len(offsets) // 2]
    report_error = max(abs(o - offset) for o in offsets) * 1000
    lags, missed = [], []
    for (char, start), onset in zip(tokens, nearest):
        if char not in moves:
            missed.append(char)
            continue
        lags.append((moves[char] - (onset - offset)) * 1000)
    lags_sorted = sorted(lags)
    print(f"mark lag over {len(lags)} characters: median {lags_sorted[len(lags) // 2]:.1f} ms, "
          f"min {lags_sorted[0]:.1f} ms, max {lags_sorted[-1]:.1f} ms (target <= 20); "
          f"never marked: {len(missed)}; recorded onsets within {report_error:.1f} ms of "
          f"the sender's report; first tone {(tokens[0][1] - events['play']) * 1000:.1f} ms "
          f"after Play, by the card's clock")


if __name__ == "__main__":
    main()
