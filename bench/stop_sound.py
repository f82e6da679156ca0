#!/usr/bin/env python3
"""Where Stop ended the sound, from a recording of vellicord-play-bench.

  stop_sound.py RECORDING.wav EVENTS.json

EVENTS.json holds, per trial, the sound card's times (s) of Play, of the
first tone, of the moment Stop was asked and of the stop point (the end of
the tone sounding then, or that moment between tones). The recording is laid
onto the card's clock by the median offset of each trial's first burst from
its first tone; a trial whose first tone lies more than 20 ms off that is
left out (the recording lost it, or a stall moved it). Prints the offsets' spread (how well the card's clock keeps
to the sound) and, per trial and summed up, how long the sound went on after
the stop point (negative: it had ended before; a tone of the trial after the
stop point counts as sound going on). Python standard library only.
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
        trials = json.load(f)
    bursts = [(s / rate, (e + 1) / rate) for s, e in find_bursts(x, rate, 0.02, 8)]
    if not bursts or not trials:
        sys.exit("stop_sound.py: no tones recorded")
    # The first burst is the first trial's first tone; each later trial's
    # first tone is the burst nearest to where that puts it.
    offset0 = bursts[0][0] - trials[0]["first_tone"]
    offsets = []
    for t in trials:
        want = t["first_tone"] + offset0
        onset = min((b[0] for b in bursts), key=lambda o: abs(o - want))
        offsets.append(onset - t["first_tone"])
    offset = sorted(offsets)[len(offsets) // 2]
    # A trial whose first tone is not where the others put it (the recording
    # lost it, or a stall moved it) says nothing about Stop.
    kept = [abs(o - offset) <= 0.02 for o in offsets]
    spread = max(abs(o - offset) for o, k in zip(offsets, kept) if k) * 1000
    after = []
    for i, t in enumerate(trials):
        if not kept[i]:
            print(f"trial {i}: its first tone lies {(offsets[i] - offset) * 1000:.1f} ms off; left out")
            continue
        begin = t["first_tone"] + offset - 0.05
        end = trials[i + 1]["first_tone"] + offset - 0.05 if i + 1 < len(trials) else 1e18
        mine = [b for b in bursts if begin <= b[0] < end]
        if not mine:
            print(f"trial {i}: nothing recorded")
            continue
        sound_end = mine[-1][1] - offset
        after.append((sound_end - t["stop_point"]) * 1000)
        print(f"trial {i}: Stop asked {(t['asked'] - t['first_tone']) * 1000:7.1f} ms after the "
              f"first tone; sound ended {after[-1]:7.1f} ms after the element in play")
    after.sort()
    print(f"card clock against the recording: {sum(kept)} of {len(trials)} first tones within "
          f"{spread:.1f} ms of the median offset")
    print(f"Stop ends the sound after the element in play: median {after[len(after) // 2]:.1f} ms, "
          f"max {after[-1]:.1f} ms (target <= 20)")


if __name__ == "__main__":
    main()
