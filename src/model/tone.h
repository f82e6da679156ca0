// The keyed tone shared by the WAV renderer and the live sender: the frame
// format's constants and the one formula for a sample of a dot or dash.
// Pure functions; thread-safe.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/keying.h"

namespace vellicord {

inline constexpr int kFrameRate = 44100;                  // frames per second
inline constexpr double kFramePeriodMs = 1000.0 / 44100;  // ms per frame
inline constexpr int kPeakAmplitude = 32000;
inline constexpr double kPi = 3.141592653589793;

// The tone of a mark phase_index frames after its first frame, before the
// envelope: sin θ × 32000, θ = 2·phase_index·π·tone_hz / 44100. Depends on
// nothing else, so a renderer may keep these values in a table.
inline double ToneWave(double tone_hz, std::int32_t phase_index) {
  const std::int32_t twice = 2 * phase_index;
  const double theta = ((static_cast<double>(twice) * kPi) * tone_hz) / kFrameRate;
  return std::sin(theta) * kPeakAmplitude;
}

// A mark's sample from its ToneWave value w, time_ms after the mark's
// nominal start: a linear rise over RiseTime, full amplitude, then a linear
// fall over FallTime ending at length_ms, tested in that order; truncated
// toward zero.
inline std::int16_t EnvelopedSample(const KeyingCopy& k, double w, double time_ms,
                                    double length_ms) {
  double v;
  if (time_ms < k.RiseTime) {
    v = w * time_ms / k.RiseTime;
  } else if (time_ms <= length_ms - k.FallTime) {
    v = w;
  } else {
    v = w * (length_ms - time_ms) / k.FallTime;
  }
  return static_cast<std::int16_t>(v);
}

// The sample of a mark of nominal length length_ms, phase_index frames after
// its first frame and time_ms after its nominal start: a sine of the tone at
// phase 0 on the first frame, times a linear rise over RiseTime and a linear
// fall over FallTime ending at length_ms, truncated toward zero.
inline std::int16_t KeyedSample(const KeyingCopy& k, std::int32_t phase_index, double time_ms,
                                double length_ms) {
  return EnvelopedSample(k, ToneWave(k.Tone, phase_index), time_ms, length_ms);
}

}  // namespace vellicord
