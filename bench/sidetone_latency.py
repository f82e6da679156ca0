#!/usr/bin/env python3
"""Key press to sidetone onset in a recording of bench/sidetone_bench.cpp:
the reference clicks are on the left channel alone (left less right), the
tone on both (the right channel). Each click is paired with the first tone
onset from 30 ms before it to 200 ms after; prints how many, the median and
the largest latency in ms, and the clicks with no tone.

  sidetone_latency.py RECORDING.wav
Python standard library only.
"""
import array
import sys
import wave


def onsets(x, rate, threshold, quiet_ms):
    """Sample indices where x rises above threshold after quiet_ms of quiet."""
    quiet = int(rate * quiet_ms / 1000)
    out, last_loud = [], -quiet - 1
    for i, v in enumerate(x):
        if abs(v) > threshold:
            if i - last_loud > quiet:
                out.append(i)
            last_loud = i
    return out


def main():
    with wave.open(sys.argv[1], "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        s = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        s.byteswap()
    left, right = s[0::channels], s[1::channels]
    clicks = onsets([a - b for a, b in zip(left, right)], rate, 8000, 100)
    tones = onsets(right, rate, 600, 20)
    latencies, missing = [], 0
    for c in clicks:
        near = [t for t in tones if c - 0.03 * rate <= t <= c + 0.2 * rate]
        if not near:
            missing += 1
            continue
        latencies.append((near[0] - c) * 1000 / rate)
    if not latencies:
        sys.exit("sidetone_latency.py: no click with a tone")
    latencies.sort()
    print("key press to tone onset: %d presses, median %.1f ms, max %.1f ms, min %.1f ms%s"
          % (len(latencies), latencies[len(latencies) // 2], latencies[-1], latencies[0],
             ", %d clicks without a tone" % missing if missing else ""))


main()
