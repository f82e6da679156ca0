// Measuring the band stage's output as a listener's instruments would, for
// the tests: a keyed pattern to feed it, the SNR (tone power at key-down,
// noise power in the band from the key-up stretches) and the loudness at
// key-down.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "conditions/band_dsp.h"

namespace vellicord {

// A key envelope of `count` marks of on_ms separated by off_ms, each with
// linear rise and fall of ramp_ms inside the mark; starts with off_ms.
std::vector<float> KeyPattern(double on_ms, double off_ms, int count, int frame_rate,
                              double ramp_ms = 4);

struct SnrReading {
  double tone_power = 0;   // mean power of the steady tone at key-down
  double noise_power = 0;  // noise power within the band
  double SnrDb() const;
};

// Tone power: the tone's amplitude fitted at tone_hz on every stretch of
// key 1 (less its first 30 ms and last 5 ms), powers averaged. Noise power:
// Welch's periodogram (4096-point Hann segments, half overlap) of every
// stretch of key 0 (less its first 60 ms, where the filter still rings),
// integrated over [band.low_hz, band.high_hz].
SnrReading MeasureSnr(std::span<const std::int16_t> out, std::span<const float> key, double tone_hz,
                      const ReceiverBand& band, int frame_rate);

// RMS of the output over the steady key-down stretches (as MeasureSnr's).
double KeyDownRms(std::span<const std::int16_t> out, std::span<const float> key, int frame_rate);

}  // namespace vellicord
