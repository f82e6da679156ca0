#include "conditions/band_dsp.h"

// Before liquid.h, so that its complex type is std::complex<float>.
#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>

#include "conditions/band_conditions.h"

namespace vellicord {

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr unsigned kPrototypeOrder = 4;  // the band-pass has twice this order
constexpr double kFaderRatePerHz = 20;   // low-rate samples a second per Hz of fading
constexpr double kFaderTapSigmas = 5;    // the Gaussian FIR spans ± this many sigma
}  // namespace

ReceiverBand BandAround(double tone_hz, double bandwidth_hz) {
  const double low = std::max(tone_hz - bandwidth_hz / 2, kLowestBandEdgeHz);
  return {low, low + bandwidth_hz};
}

ReceiverFilter::ReceiverFilter(const ReceiverBand& band, int frame_rate)
    : band_(band), frame_rate_(frame_rate) {
  // liquid's band-pass design takes the lower edge as the prototype's
  // cut-off, and the centre where the bilinear transform puts the analogue
  // band's geometric centre.
  const double warped_centre = std::atan(std::sqrt(std::tan(kTwoPi / 2 * band.low_hz / frame_rate) *
                                                   std::tan(kTwoPi / 2 * band.high_hz / frame_rate)));
  std::array<float, 3 * kSections> b{};
  std::array<float, 3 * kSections> a{};
  liquid_iirdes(LIQUID_IIRDES_BUTTER, LIQUID_IIRDES_BANDPASS, LIQUID_IIRDES_SOS, kPrototypeOrder,
                static_cast<float>(band.low_hz / frame_rate),
                static_cast<float>(warped_centre / (kTwoPi / 2)), 1.0f, 60.0f,
                b.data(), a.data());
  for (int i = 0; i < kSections; ++i) {
    const double a0 = a[3 * i];
    sections_[i] = {b[3 * i] / a0, b[3 * i + 1] / a0, b[3 * i + 2] / a0, a[3 * i + 1] / a0,
                    a[3 * i + 2] / a0};
  }
}

void ReceiverFilter::Reset() {
  for (Section& s : sections_) s.z1 = s.z2 = 0;
}

double ReceiverFilter::Gain(double frequency_hz) const {
  const std::complex<double> z1 = std::polar(1.0, -kTwoPi * frequency_hz / frame_rate_);
  const std::complex<double> z2 = z1 * z1;
  std::complex<double> h = 1;
  for (const Section& s : sections_) h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
  return std::abs(h);
}

double ReceiverFilter::PowerIntegral(double low_hz, double high_hz) const {
  // Simpson's rule on a grid of at most 0.25 Hz: the response is smooth on
  // that scale for every band the stage designs.
  const int n = 2 * static_cast<int>(std::ceil((high_hz - low_hz) / 0.5));
  const double h = (high_hz - low_hz) / n;
  double sum = 0;
  for (int i = 0; i <= n; ++i) {
    const double g = Gain(low_hz + i * h);
    const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    sum += w * g * g;
  }
  return sum * h / 3;
}

double ReceiverFilter::NoisePowerGain() const {
  ReceiverFilter impulse(*this);
  impulse.Reset();
  double energy = impulse.Process(1.0) * 1.0;
  energy *= energy;
  // Two seconds hold the response of the narrowest band far below 1e-12.
  for (int i = 1; i < 2 * frame_rate_; ++i) {
    const double y = impulse.Process(0.0);
    energy += y * y;
  }
  return energy;
}

void RayleighFader::FirDeleter::operator()(void* q) const {
  firfilt_crcf_destroy(static_cast<firfilt_crcf>(q));
}

RayleighFader::RayleighFader(double fading_hz, int frame_rate, std::uint64_t seed,
                             std::uint64_t stream)
    : rng_(seed, stream) {
  step_frames_ = std::max(1, static_cast<int>(std::lround(frame_rate / (kFaderRatePerHz * fading_hz))));
  step_inverse_ = 1.0 / step_frames_;
  const double rate = static_cast<double>(frame_rate) / step_frames_;  // low-rate samples/s
  // The PSD is |G|², so G's own Gaussian is √2 wider than the PSD's
  // (sigma fading_hz / 2): in time, sigma = 1 / (2π √2 · fading_hz / 2).
  const double sigma_samples = rate / (kTwoPi * std::sqrt(2.0) * fading_hz / 2);
  const int half = static_cast<int>(std::ceil(kFaderTapSigmas * sigma_samples));
  std::vector<float> taps(2 * half + 1);
  double energy = 0;
  for (int i = -half; i <= half; ++i) {
    const double g = std::exp(-0.5 * (i / sigma_samples) * (i / sigma_samples));
    taps[i + half] = static_cast<float>(g);
    energy += static_cast<double>(taps[i + half]) * taps[i + half];
  }
  for (float& t : taps) t = static_cast<float>(t / std::sqrt(energy));
  fir_.reset(firfilt_crcf_create(taps.data(), static_cast<unsigned>(taps.size())));
  // Fill the filter so that the first frame is already in steady state.
  for (std::size_t i = 0; i + 1 < taps.size(); ++i) Draw();
  from_ = Draw();
  to_ = Draw();
}

std::complex<double> RayleighFader::Draw() {
  constexpr double kHalf = 0.7071067811865476;  // each part carries half the power
  const std::complex<float> w(static_cast<float>(rng_.Gaussian() * kHalf),
                              static_cast<float>(rng_.Gaussian() * kHalf));
  auto* q = static_cast<firfilt_crcf>(fir_.get());
  firfilt_crcf_push(q, w);
  std::complex<float> y;
  firfilt_crcf_execute(q, &y);
  return {y.real(), y.imag()};
}

}  // namespace vellicord
