#include "conditions/measure.h"

#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vellicord {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSettleMs = 30;   // after key-down
constexpr double kBeforeUpMs = 5;  // before key-up
constexpr double kRingMs = 60;     // after key-up
constexpr int kSegment = 4096;

// Calls f(first, end) for every run of frames where pred(key) holds.
void ForEachRun(std::span<const float> key, const std::function<bool(float)>& pred,
                const std::function<void(std::size_t, std::size_t)>& f) {
  std::size_t i = 0;
  while (i < key.size()) {
    if (!pred(key[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < key.size() && pred(key[j])) ++j;
    f(i, j);
    i = j;
  }
}

// The steady key-down stretches: [first, end) pairs.
std::vector<std::pair<std::size_t, std::size_t>> SteadyDown(std::span<const float> key, int frame_rate) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  const auto settle = static_cast<std::size_t>(kSettleMs * frame_rate / 1000);
  const auto before = static_cast<std::size_t>(kBeforeUpMs * frame_rate / 1000);
  ForEachRun(key, [](float k) { return k >= 1; }, [&](std::size_t a, std::size_t b) {
    if (b - a > settle + before + 100) runs.emplace_back(a + settle, b - before);
  });
  return runs;
}

}  // namespace

std::vector<float> KeyPattern(double on_ms, double off_ms, int count, int frame_rate, double ramp_ms) {
  std::vector<float> key;
  const double frame_ms = 1000.0 / frame_rate;
  for (int c = 0; c < count; ++c) {
    for (double t = 0; t < off_ms; t += frame_ms) key.push_back(0);
    for (double t = 0; t < on_ms; t += frame_ms) {
      key.push_back(static_cast<float>(std::clamp(std::min(t / ramp_ms, (on_ms - t) / ramp_ms), 0.0, 1.0)));
    }
  }
  for (double t = 0; t < off_ms; t += frame_ms) key.push_back(0);
  return key;
}

double SnrReading::SnrDb() const { return 10 * std::log10(tone_power / noise_power); }

SnrReading MeasureSnr(std::span<const std::int16_t> out, std::span<const float> key, double tone_hz,
                      const ReceiverBand& band, int frame_rate) {
  SnrReading reading;
  // The noise: Welch over the key-up stretches.
  std::vector<std::complex<float>> x(kSegment);
  std::vector<std::complex<float>> y(kSegment);
  fftplan plan = fft_create_plan(kSegment, x.data(), y.data(), LIQUID_FFT_FORWARD, 0);
  std::vector<double> window(kSegment);
  double window_power = 0;
  for (int i = 0; i < kSegment; ++i) {
    window[i] = 0.5 - 0.5 * std::cos(kTwoPi * i / kSegment);
    window_power += window[i] * window[i];
  }
  const double bin_hz = static_cast<double>(frame_rate) / kSegment;
  const int tone_bin = static_cast<int>(std::lround(tone_hz / bin_hz));
  double band_sum = 0;
  double tone_density = 0;  // the noise's one-sided density at the tone, per Hz
  int segments = 0;
  const auto ring = static_cast<std::size_t>(kRingMs * frame_rate / 1000);
  ForEachRun(key, [](float k) { return k == 0; }, [&](std::size_t a, std::size_t b) {
    for (std::size_t s = a + ring; s + kSegment <= b; s += kSegment / 2) {
      for (int i = 0; i < kSegment; ++i) x[i] = static_cast<float>(out[s + i] * window[i]);
      fft_execute(plan);
      // One-sided: a bin's power is 2|X|² / (N Σw²).
      const double scale = 2.0 / (kSegment * window_power);
      for (int k = 1; k < kSegment / 2; ++k) {
        const double f = k * bin_hz;
        // The part of the bin [f - bin/2, f + bin/2] inside the band.
        const double inside = std::clamp(std::min(f + bin_hz / 2, band.high_hz) -
                                         std::max(f - bin_hz / 2, band.low_hz), 0.0, bin_hz) / bin_hz;
        band_sum += inside * scale * std::norm(y[k]);
      }
      tone_density += scale * std::norm(y[tone_bin]) / bin_hz;
      ++segments;
    }
  });
  fft_destroy_plan(plan);
  if (segments) {
    reading.noise_power = band_sum / segments;
    tone_density /= segments;
  }

  // The tone: its amplitude fitted on each stretch (whole cycles make sine
  // and cosine nearly orthogonal; the stretches are hundreds of cycles
  // long). The noise in the fit's own bandwidth (1 / the stretch's length)
  // adds to the power found and is taken off.
  double power_sum = 0;
  int stretches = 0;
  for (auto [a, b] : SteadyDown(key, frame_rate)) {
    std::complex<double> acc = 0;
    const std::complex<double> step = std::polar(1.0, -kTwoPi * tone_hz / frame_rate);
    std::complex<double> z = 1;
    for (std::size_t i = a; i < b; ++i) {
      acc += static_cast<double>(out[i]) * z;
      z *= step;
    }
    const double n = static_cast<double>(b - a);
    const double amplitude = 2 * std::abs(acc) / n;
    power_sum += amplitude * amplitude / 2 - tone_density * frame_rate / n;
    ++stretches;
  }
  reading.tone_power = stretches ? power_sum / stretches : 0;
  return reading;
}

double KeyDownRms(std::span<const std::int16_t> out, std::span<const float> key, int frame_rate) {
  double sum = 0;
  std::size_t n = 0;
  for (auto [a, b] : SteadyDown(key, frame_rate)) {
    for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(out[i]) * out[i];
    n += b - a;
  }
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

}  // namespace vellicord
