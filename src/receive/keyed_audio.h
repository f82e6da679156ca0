// Keyed Morse audio for the receiver's tests and benches: a text keyed at a
// speed's plain lengths as a tone, at any rate.
#pragma once

#include <string>
#include <vector>

#include "model/code_table.h"
#include "model/keying.h"

namespace vellicord::testing {

// The lengths of wpm (PARIS) with a dash of three dots, the spaces of 1, 3
// and 7, at pitch_hz.
KeyingCopy KeyingAt(double wpm, double pitch_hz);

// The text keyed at the keying's lengths as a tone of amplitude 0.5 (rises
// and falls of 3 ms) at rate, with a second of silence before and after,
// in white noise of that deviation (seeded, so the same every time).
std::vector<float> KeyedText(const CodeTable& table, const std::string& text, const KeyingCopy& k,
                             int rate, double noise_sigma = 0);

}  // namespace vellicord::testing
