#!/usr/bin/env python3
"""Spoken answers in a 16-bit PCM WAV file (a recording of play --speak, or a
render --speak): the tones found by their pitch, the voice as the sound that
is not the tone, and where each voice lies against the tones around it.

  spoken_gaps.py FILE.wav --pitch HZ [--answers N --delay MS --tolerance MS]

Prints one line a sound ("tone" or "voice", its start and end in ms), then a
JSON object: the count of answers (a voice after a tone), the least and the
most time from a tone's end to the voice that follows it, and the least time
from a voice's end to the next tone. With --answers, --delay: exit status 0
when there are N answers, each beginning the delay after its tone within the
tolerance (default 10 ms), 1 otherwise.

A sound is a run of 1 ms blocks with a sample louder than 300 (of 32767), a
pause of less than 20 ms going with the sound around it; it is a tone when
nine tenths of its power lie at the pitch. Reads the first channel. Python
standard library only.
"""
import argparse
import array
import json
import math
import sys
import wave


def read_channel(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit PCM")
        rate, channels = w.getframerate(), w.getnchannels()
        samples = array.array("h", w.readframes(w.getnframes()))
    return rate, samples[::channels]


def sounds(x, rate, pitch_hz, loud=300, bridge_ms=20):
    block = rate // 1000
    active = [max(map(abs, x[i:i + block])) > loud for i in range(0, len(x) - block + 1, block)]
    found, i = [], 0
    while i < len(active):
        if not active[i]:
            i += 1
            continue
        j, quiet = i + 1, 0
        while j < len(active) and quiet < bridge_ms:
            quiet = 0 if active[j] else quiet + 1
            j += 1
        end = j - quiet
        first, last = i * block, end * block
        while abs(x[first]) <= loud:
            first += 1
        while abs(x[last - 1]) <= loud:
            last -= 1
        w = 2 * math.pi * pitch_hz / rate
        s1 = s2 = total = 0.0
        for v in x[first:last]:
            s0 = v + 2 * math.cos(w) * s1 - s2
            s2, s1 = s1, s0
            total += v * v
        at_pitch = (s1 * s1 + s2 * s2 - 2 * math.cos(w) * s1 * s2) * 2 / (last - first)
        found.append(("tone" if at_pitch > 0.9 * total else "voice", first, last))
        i = end
    return found


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("file")
    p.add_argument("--pitch", type=float, required=True)
    p.add_argument("--answers", type=int)
    p.add_argument("--delay", type=float)
    p.add_argument("--tolerance", type=float, default=10)
    a = p.parse_args()
    rate, x = read_channel(a.file)
    ms = lambda frames: 1000.0 * frames / rate
    found = sounds(x, rate, a.pitch)
    delays, after = [], []
    for k, (kind, first, last) in enumerate(found):
        print(f"{kind} {ms(first):.1f} {ms(last):.1f}")
        if kind == "voice" and k > 0 and found[k - 1][0] == "tone":
            delays.append(ms(first - found[k - 1][2]))
        if kind == "voice" and k + 1 < len(found) and found[k + 1][0] == "tone":
            after.append(ms(found[k + 1][1] - last))
    result = {"answers": len(delays),
              "least_delay_ms": round(min(delays), 1) if delays else None,
              "most_delay_ms": round(max(delays), 1) if delays else None,
              "least_after_voice_ms": round(min(after), 1) if after else None}
    print(json.dumps(result))
    if a.answers is None:
        return 0
    good = (len(delays) == a.answers and a.delay is not None and
            all(abs(d - a.delay) <= a.tolerance for d in delays))
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
