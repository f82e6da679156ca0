// The pitch of the strongest tone in a stretch of audio: the peak of its
// averaged power spectrum (Welch's method: Hann-windowed segments of about
// a quarter of a second, half overlapped, through liquid's FFT), refined
// between bins by a parabola through the peak's log power and its
// neighbours'. A keyed tone is on about half the time, so its line stands
// far above white noise in a few seconds of audio.
//
// Pure function; any thread.
#pragma once

#include <optional>
#include <span>

namespace vellicord {

inline constexpr double kLowestPitchHz = 200;
inline constexpr double kHighestPitchHz = 3000;

struct PitchSearch {
  double low_hz = kLowestPitchHz;
  double high_hz = kHighestPitchHz;
};

// The pitch, Hz, or nothing when the audio is shorter than one segment or
// holds no power in the band.
std::optional<double> FindPitch(std::span<const float> samples, int sample_rate,
                                const PitchSearch& search = {});

}  // namespace vellicord
