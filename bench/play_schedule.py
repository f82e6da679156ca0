#!/usr/bin/env python3
"""Prints, as JSON, the tone bursts [onset_ms, duration_ms] that live sending
must produce for a text: each tone lasts its buffer (length x 44100 x 0.001 in
80-bit extended precision, truncated), a mark space, character space or word
space lasts its length truncated to whole milliseconds.

  play_schedule.py TABLE TEXT WPM
"""
import json, sys
from fractions import Fraction


def round_sig(x, bits=64):
    """x rounded to nearest (ties to even) with a `bits`-bit significand."""
    if x == 0:
        return x
    e = 0
    a = abs(x)
    while a >= 2 ** bits:
        a /= 2
        e += 1
    while a < 2 ** (bits - 1):
        a *= 2
        e -= 1
    n = a.numerator // a.denominator
    r = a - n
    if r > Fraction(1, 2) or (r == Fraction(1, 2) and n % 2):
        n += 1
    return (n * Fraction(2) ** e) * (1 if x > 0 else -1)


MILLI = round_sig(Fraction(1, 1000))


def frames(length_ms):
    return int(round_sig(round_sig(Fraction(length_ms) * 44100) * MILLI))


def load_table(path):
    lines = open(path, encoding="utf-8").read().splitlines()
    i = lines.index("~1") + 1
    table = {}
    for closing in ("~2", "~3", "~4", "~5", "~6"):
        while lines[i] != closing:
            table.setdefault(lines[i], lines[i + 1])
            i += 2
        i += 1
    return table


def tokens(text):
    tok, group = "", False
    for c in text.upper():
        if c == "[":
            tok, group = "[", True
        elif group:
            tok += c
            if c == "]":
                group = False
                yield tok
        else:
            yield c


def main():
    table_path, text, wpm = sys.argv[1], sys.argv[2], float(sys.argv[3])
    dot = 60000 / wpm / 50  # default ratios 3, 1, 3, 7
    n_dot, n_dash = frames(dot), frames(3 * dot)
    mark, char, word = int(dot), int(3 * dot), int(7 * dot)
    table = load_table(table_path)
    t, bursts, prev = 0.0, [], False
    for tok in tokens(text):
        code = " " if tok == " " else table.get(tok, "")
        if not code:
            continue
        if code[0] == " ":
            t += word
            prev = False
            continue
        if prev:
            t += char
        first = True
        for e in code:
            if e not in ".-":
                continue
            if not first:
                t += mark
            first = False
            n = n_dash if e == "-" else n_dot
            bursts.append([round(t, 4), round(n * 1000 / 44100, 4)])
            t += n * 1000 / 44100
            prev = True
    json.dump(bursts, sys.stdout)


if __name__ == "__main__":
    main()
