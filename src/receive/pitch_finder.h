// The pitch of the strongest tone in a stretch of audio: the peak of its
// averaged power spectrum (Welch's method: Hann-windowed segments of about
// a quarter of a second, half overlapped, through liquid's FFT), refined
// between bins by a parabola through the peak's log power and its
// neighbours'. A keyed tone is on about half the time, so its line stands
// far above white noise in a few seconds of audio. Noise alone also has a
// largest bin: a peak counts only where it stands above the level of the
// bins around it (within 150 Hz) by more than noise's own bins rise in as
// many segments (LeastPeakOverNoise), so that a stretch of noise before
// the signal, or no signal at all, gives no pitch rather than a wrong one.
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
// holds no tone that stands out of the noise in the band.
std::optional<double> FindPitch(std::span<const float> samples, int sample_rate,
                                const PitchSearch& search = {});

// How far a peak of a spectrum averaged over that many segments must stand
// above its neighbours' upper quartile (a ratio of powers).
double LeastPeakOverNoise(int segments);

}  // namespace vellicord
