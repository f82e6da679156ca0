#!/usr/bin/env python3
"""Compares a recording of live sending with the file rendered from the same
text, keying, conditions and seed: finds the file's sound in the recording
(an exact match of a stretch of it) and counts the frames that are equal.

  same_sound.py RECORDING.wav FILE.wav
"""
import array
import sys
import wave


def left(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit(f"{path}: not 16-bit stereo")
        samples = array.array("h", w.readframes(w.getnframes()))
    return samples[0::2]


def main():
    if len(sys.argv) != 3 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        sys.exit(0 if len(sys.argv) == 2 else 2)
    rec, ref = left(sys.argv[1]), left(sys.argv[2])
    probe_at, probe_len = min(4410, len(ref) // 2), 512
    probe = ref[probe_at:probe_at + probe_len].tobytes()
    at = rec.tobytes().find(probe)
    # Alignment on a sample boundary (the search is on bytes).
    while at >= 0 and at % 2:
        at = rec.tobytes().find(probe, at + 1)
    if at < 0:
        print(f"live against file: the file's sound is not in the recording "
              f"({len(ref)} frames)")
        sys.exit(1)
    offset = at // 2 - probe_at
    equal, first_diff, worst = 0, None, 0
    for i, v in enumerate(ref):
        j = offset + i
        r = rec[j] if 0 <= j < len(rec) else 0
        if r == v:
            equal += 1
        else:
            worst = max(worst, abs(r - v))
            if first_diff is None:
                first_diff = i
    state = "identical" if equal == len(ref) else "NOT IDENTICAL"
    where = "" if first_diff is None else (
        f", first difference at frame {first_diff} ({first_diff / 44.1:.1f} ms), "
        f"largest {worst}")
    print(f"live against file: {state}: {equal}/{len(ref)} frames equal{where}")
    sys.exit(0 if equal == len(ref) else 1)


main()
