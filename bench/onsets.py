#!/usr/bin/env python3
"""Tone bursts in a 16-bit PCM WAV file (a recording of live sending, or a
rendered file), and how far they lie from a schedule.

  onsets.py FILE.wav                   one line per burst: onset and length (ms)
  onsets.py FILE.wav --json            the bursts as JSON [[onset_ms, length_ms], ...]
  onsets.py FILE.wav --expect E.json [--tolerance MS]
      compares with the expected bursts E.json (JSON as above). Onsets are
      compared after removing the median offset, so a constant output latency
      does not count. Prints one JSON object: counts, latency_ms, the largest
      onset and length errors, dropouts, and "clean" (same count, no dropout,
      every onset and length within the tolerance, default 1 ms). Exit status
      0 when clean, 1 otherwise.

A burst begins at the first sample louder than --threshold (a fraction of full
scale, default 0.02) and ends at the last loud sample before at least
--min-silence ms (default 8) of quiet. A dropout is a stretch of at least half
a millisecond of near silence inside a burst: a tone the output tore apart.
Reads the first channel. Python standard library only.
"""
import argparse
import array
import json
import sys
import wave


def read_channel(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"onsets.py: {path}: 16-bit PCM expected")
        channels, rate = w.getnchannels(), w.getframerate()
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return samples[0::channels], rate


def find_bursts(x, rate, threshold, min_silence_ms):
    """[(first_sample, last_sample)] of each burst. Scans in 1 ms blocks and
    looks at single samples only in blocks that hold a loud one."""
    limit = int(threshold * 32767)
    gap = rate * min_silence_ms // 1000
    block = max(1, rate // 1000)
    bursts = []
    start = last = None
    for b in range(0, len(x), block):
        chunk = x[b:b + block]
        if max(chunk) <= limit and min(chunk) >= -limit:
            continue
        loud = [i for i, v in enumerate(chunk) if v > limit or v < -limit]
        first, final = b + loud[0], b + loud[-1]
        if start is None:
            start = first
        elif first - last > gap:
            bursts.append((start, last))
            start = first
        last = final
    if start is not None:
        bursts.append((start, last))
    return bursts


def count_dropouts(x, rate, bursts, threshold):
    """Stretches of half a millisecond or more of near silence inside bursts."""
    quiet = max(50, int(threshold * 32767) // 4)
    half_ms = max(1, rate // 2000)
    drops = 0
    for first, final in bursts:
        in_gap = False
        for b in range(first, final - half_ms + 1, half_ms):
            chunk = x[b:b + half_ms]
            silent = max(chunk) < quiet and min(chunk) > -quiet
            if silent and not in_gap:
                drops += 1
            in_gap = silent
    return drops


def compare(found, expected, tolerance_ms, dropouts):
    n = min(len(found), len(expected))
    offsets = sorted(found[i][0] - expected[i][0] for i in range(n))
    latency = offsets[n // 2] if n else 0.0
    onset_err = max((abs(found[i][0] - latency - expected[i][0]) for i in range(n)), default=0.0)
    length_err = max((abs(found[i][1] - expected[i][1]) for i in range(n)), default=0.0)
    worst = max(range(n), key=lambda i: abs(found[i][0] - latency - expected[i][0]), default=None)
    return {
        "expected": len(expected),
        "found": len(found),
        "latency_ms": round(latency, 3),
        "onset_error_ms": round(onset_err, 3),
        "length_error_ms": round(length_err, 3),
        "worst_burst": worst,
        "dropouts": dropouts,
        "clean": len(found) == len(expected) and dropouts == 0
                 and onset_err <= tolerance_ms and length_err <= tolerance_ms,
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("wav")
    ap.add_argument("--json", action="store_true")
    ap.add_argument("--expect")
    ap.add_argument("--tolerance", type=float, default=1.0)
    ap.add_argument("--threshold", type=float, default=0.02)
    ap.add_argument("--min-silence", type=int, default=8)
    a = ap.parse_args()

    x, rate = read_channel(a.wav)
    spans = find_bursts(x, rate, a.threshold, a.min_silence)
    found = [(s * 1000.0 / rate, (e - s + 1) * 1000.0 / rate) for s, e in spans]
    dropouts = count_dropouts(x, rate, spans, a.threshold)
    if a.expect:
        with open(a.expect) as f:
            expected = json.load(f)
        result = compare(found, expected, a.tolerance, dropouts)
        print(json.dumps(result))
        return 0 if result["clean"] else 1
    if a.json:
        print(json.dumps([[round(o, 3), round(d, 3)] for o, d in found]))
    else:
        for o, d in found:
            print(f"onset {o:12.3f} ms  length {d:9.3f} ms")
        print(f"bursts {len(found)}  dropouts {dropouts}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
