#include "receive/pitch_finder.h"

// Before liquid.h, so that its complex type is std::complex<float>.
#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellicord {

namespace {
constexpr double kSegmentSeconds = 0.25;
constexpr double kTwoPi = 6.283185307179586;
// The peak is measured against the bins within kNeighbourHz of it, leaving
// out kPeakBins either side (the tone's own line and its keying's nearest
// sidebands).
constexpr double kNeighbourHz = 150;
constexpr int kPeakBins = 3;
// A noise bin rises this many of its standard deviations above its mean
// about once in 300,000; over the few hundred bins searched, noise alone
// passes about once in a thousand searches.
constexpr double kPeakSigmas = 4.5;

// Where a mean of k independent exponentials (a chi-square of 2k degrees
// of freedom over 2k) lies z standard deviations out, as a share of its
// mean: Wilson and Hilferty's cube-root approximation.
double GammaQuantileShare(double k, double z) {
  const double a = 1 / (9 * k);
  return std::pow(std::max(0.0, 1 - a + z * std::sqrt(a)), 3);
}
}  // namespace

double LeastPeakOverNoise(int segments) {
  // Half-overlapped Hann segments are about half as many independent looks.
  const double looks = std::max(1.0, 0.5 * (segments + 1));
  return GammaQuantileShare(looks, kPeakSigmas) / GammaQuantileShare(looks, 0.674);
}

std::optional<double> FindPitch(std::span<const float> samples, int sample_rate,
                                const PitchSearch& search) {
  // A power of two near a quarter second: bins of about 4 Hz.
  unsigned n = 256;
  while (n < kSegmentSeconds * sample_rate) n *= 2;
  if (samples.size() < n || sample_rate <= 0) return std::nullopt;

  std::vector<std::complex<float>> x(n), y(n);
  std::vector<float> window(n);
  for (unsigned i = 0; i < n; ++i) {
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * i / (n - 1)));
  }
  std::vector<double> power(n / 2 + 1, 0.0);
  int segments = 0;
  fftplan plan = fft_create_plan(n, x.data(), y.data(), LIQUID_FFT_FORWARD, 0);
  for (std::size_t start = 0; start + n <= samples.size(); start += n / 2) {
    for (unsigned i = 0; i < n; ++i) x[i] = samples[start + i] * window[i];
    fft_execute(plan);
    for (unsigned k = 0; k <= n / 2; ++k) power[k] += std::norm(y[k]);
    ++segments;
  }
  fft_destroy_plan(plan);

  const double bin_hz = static_cast<double>(sample_rate) / n;
  const auto first = static_cast<unsigned>(std::max(1.0, std::ceil(search.low_hz / bin_hz)));
  const auto last = static_cast<unsigned>(
      std::min<double>(n / 2 - 1, std::floor(search.high_hz / bin_hz)));
  if (first > last) return std::nullopt;
  unsigned peak = first;
  for (unsigned k = first; k <= last; ++k) {
    if (power[k] > power[peak]) peak = k;
  }
  if (!(power[peak] > 0)) return std::nullopt;
  // Noise alone has a largest bin too: the peak must stand clear of its
  // neighbours' level (their upper quartile, so that a peak at the edge of
  // a receiver's passband is measured against the noise inside it).
  const auto reach = static_cast<unsigned>(std::ceil(kNeighbourHz / bin_hz));
  std::vector<double> around;
  for (unsigned k = peak > reach ? peak - reach : 1; k <= std::min(n / 2 - 1, peak + reach); ++k) {
    if (k + kPeakBins < peak || k > peak + kPeakBins) around.push_back(power[k]);
  }
  if (!around.empty()) {
    const auto quartile = around.begin() + static_cast<std::ptrdiff_t>(3 * (around.size() - 1) / 4);
    std::nth_element(around.begin(), quartile, around.end());
    if (power[peak] < LeastPeakOverNoise(segments) * *quartile) return std::nullopt;
  }
  // The parabola's vertex through the log powers around the peak.
  const double a = std::log(power[peak - 1] + 1e-30);
  const double b = std::log(power[peak]);
  const double c = std::log(power[peak + 1] + 1e-30);
  const double denominator = a - 2 * b + c;
  const double offset = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
  return (peak + offset) * bin_hz;
}

}  // namespace vellicord
