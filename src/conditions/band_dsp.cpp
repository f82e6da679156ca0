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
constexpr unsigned kPrototypeOrder = 4;  // the band-pass has twice this order: 4 sections
constexpr double kFaderRatePerHz = 20;   // low-rate samples a second per Hz of fading
constexpr double kFaderTapSigmas = 5;    // the Gaussian FIR spans ± this many sigma
}  // namespace

ReceiverBand BandAround(double tone_hz, double bandwidth_hz) {
  const double low = std::max(tone_hz - bandwidth_hz / 2, kLowestBandEdgeHz);
  return {low, low + bandwidth_hz};
}

BandPassDesign DesignBandPass(const ReceiverBand& band, int frame_rate) {
  // liquid takes the lower edge as the prototype's cut-off, and as the
  // centre the frequency where the bilinear transform puts the analogue
  // band's geometric centre.
  const double half_turn = kTwoPi / 2;
  const double centre = std::atan(std::sqrt(std::tan(half_turn * band.low_hz / frame_rate) *
                                            std::tan(half_turn * band.high_hz / frame_rate)));
  return {kPrototypeOrder, static_cast<float>(band.low_hz / frame_rate),
          static_cast<float>(centre / half_turn)};
}

namespace {
template <typename Owner>
iirfilt_rrrf Iir(const Owner& p) {
  return static_cast<iirfilt_rrrf>(p.get());
}
}  // namespace

void ReceiverFilter::Deleter::operator()(void* q) const { iirfilt_rrrf_destroy(static_cast<iirfilt_rrrf>(q)); }

ReceiverFilter::ReceiverFilter(const ReceiverBand& band, int frame_rate)
    : band_(band), frame_rate_(frame_rate) {
  const BandPassDesign d = DesignBandPass(band, frame_rate);
  iir_.reset(iirfilt_rrrf_create_prototype(LIQUID_IIRDES_BUTTER, LIQUID_IIRDES_BANDPASS,
                                           LIQUID_IIRDES_SOS, d.prototype_order, d.cutoff, d.centre,
                                           1.0f, 60.0f));
}

ReceiverFilter::ReceiverFilter(const ReceiverFilter& other)
    : band_(other.band_), frame_rate_(other.frame_rate_), iir_(iirfilt_rrrf_copy(Iir(other.iir_))) {}

void ReceiverFilter::Process(float* samples, unsigned n) {
  if (n > 0) iirfilt_rrrf_execute_block(Iir(iir_), samples, n, samples);
}

float ReceiverFilter::Process(float x) {
  float y;
  iirfilt_rrrf_execute(Iir(iir_), x, &y);
  return y;
}

void ReceiverFilter::Reset() { iirfilt_rrrf_reset(Iir(iir_)); }

double ReceiverFilter::Gain(double frequency_hz) const {
  std::complex<float> h;
  iirfilt_rrrf_freqresponse(Iir(iir_), static_cast<float>(frequency_hz / frame_rate_), &h);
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
  double energy = 0;
  // Two seconds hold the response of the narrowest band far below 1e-12.
  for (int i = 0; i < 2 * frame_rate_; ++i) {
    const double y = impulse.Process(i == 0 ? 1.0f : 0.0f);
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

Limiter::Limiter(double ceiling, double look_ahead_ms, double release_seconds, int frame_rate)
    : ceiling_(ceiling),
      release_(std::exp(-1 / (release_seconds * frame_rate))),
      window_(LatencyFramesFor(look_ahead_ms, frame_rate) + 1),
      held_sum_(window_) {
  std::size_t capacity = 1;
  while (capacity < static_cast<std::size_t>(window_) + 1) capacity *= 2;
  mask_ = capacity - 1;
  delay_.assign(capacity, 0.0);
  held_.assign(capacity, 1.0);
  max_frames_.assign(capacity, 0);
}

double Limiter::Process(double x) {
  const auto slot = [&](std::int64_t frame) { return static_cast<std::size_t>(frame) & mask_; };
  const std::int64_t now = frame_++;
  const double magnitude = std::abs(x);
  delay_[slot(now)] = x;
  // The sliding maximum of |input| over the last window_ frames.
  while (max_back_ > max_front_ && max_frames_[slot(max_front_)] <= now - window_) ++max_front_;
  while (max_back_ > max_front_ && std::abs(delay_[slot(max_frames_[slot(max_back_ - 1)])]) <= magnitude) {
    --max_back_;
  }
  max_frames_[slot(max_back_++)] = now;
  const double peak = std::abs(delay_[slot(max_frames_[slot(max_front_)])]);
  const double need = peak > ceiling_ ? ceiling_ / peak : 1;
  held_gain_ = std::min(need, 1 - (1 - held_gain_) * release_);
  held_sum_ += held_gain_ - held_[slot(now - window_)];
  held_[slot(now)] = held_gain_;
  // Out goes the oldest input of the window, now - look-ahead.
  return delay_[slot(now - window_ + 1)] * std::min(1.0, held_sum_ / window_);
}

}  // namespace vellicord
