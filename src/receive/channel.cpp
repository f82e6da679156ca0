#include "receive/channel.h"

// Before liquid.h, so that its complex type is std::complex<float>.
#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellicord {

namespace {
constexpr float kStopBandDb = 60;
constexpr std::size_t kBlockSamples = 4096;
constexpr int kLeastMiddleRate = 2000;        // Hz
constexpr unsigned kDecimatorSemiLength = 8;  // in output samples
constexpr unsigned kResamplerSemiLength = 13;
constexpr unsigned kFilterBank = 64;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

void Channel::NcoDeleter::operator()(void* q) const { nco_crcf_destroy(static_cast<nco_crcf>(q)); }
void Channel::DecimatorDeleter::operator()(void* q) const {
  firdecim_crcf_destroy(static_cast<firdecim_crcf>(q));
}
void Channel::ResamplerDeleter::operator()(void* q) const {
  resamp_crcf_destroy(static_cast<resamp_crcf>(q));
}

Channel::Channel(double pitch_hz, int sample_rate) : pitch_hz_(pitch_hz) {
  auto* nco = nco_crcf_create(LIQUID_VCO);
  nco_crcf_set_frequency(nco, static_cast<float>(kTwoPi * pitch_hz / sample_rate));
  nco_.reset(nco);
  // First a whole factor down to kLeastMiddleRate or more, then the rest
  // by an arbitrary-rate resampler whose filter keeps 0.45 of the channel
  // rate (±225 Hz), beyond the noise references.
  factor_ = std::max(1, sample_rate / kLeastMiddleRate);
  const double middle_rate = static_cast<double>(sample_rate) / factor_;
  auto* decimator = firdecim_crcf_create_kaiser(static_cast<unsigned>(factor_), kDecimatorSemiLength,
                                                kStopBandDb);
  firdecim_crcf_set_scale(decimator, 1.0f / static_cast<float>(factor_));  // unit gain at 0 Hz
  decimator_.reset(decimator);
  const auto rate = static_cast<float>(kChannelRate / middle_rate);
  resampler_.reset(resamp_crcf_create(rate, kResamplerSemiLength, 0.45f * rate, kStopBandDb, kFilterBank));
  // The decimator's filter spans factor × semi-length input samples either
  // side; liquid gives the resampler's delay in its input samples.
  delay_ms_ = 1000.0 * factor_ * kDecimatorSemiLength / sample_rate +
              1000.0 * resamp_crcf_get_delay(static_cast<resamp_crcf>(resampler_.get())) / middle_rate;
  mixed_.resize(kBlockSamples + static_cast<std::size_t>(factor_));
  middle_.resize(kBlockSamples / static_cast<std::size_t>(factor_) + 2);
  resampled_.resize(static_cast<std::size_t>(std::ceil(4 + 2 * rate * middle_.size())));
}

void Channel::Process(std::span<const float> samples, std::vector<ChannelFrame>* out) {
  auto* nco = static_cast<nco_crcf>(nco_.get());
  auto* decimator = static_cast<firdecim_crcf>(decimator_.get());
  auto* resampler = static_cast<resamp_crcf>(resampler_.get());
  const auto factor = static_cast<std::size_t>(factor_);
  for (std::size_t start = 0; start < samples.size(); start += kBlockSamples) {
    const std::size_t n = std::min(kBlockSamples, samples.size() - start);
    for (std::size_t i = 0; i < n; ++i) {
      nco_crcf_mix_down(nco, ChannelFrame(samples[start + i], 0), &mixed_[pending_ + i]);
      nco_crcf_step(nco);
    }
    // Whole groups of factor samples go through the decimator; the rest
    // waits for the next block.
    const std::size_t have = pending_ + n;
    const std::size_t groups = have / factor;
    if (groups > 0) {
      firdecim_crcf_execute_block(decimator, mixed_.data(), static_cast<unsigned>(groups), middle_.data());
    }
    pending_ = have - groups * factor;
    std::copy(mixed_.begin() + static_cast<std::ptrdiff_t>(groups * factor),
              mixed_.begin() + static_cast<std::ptrdiff_t>(have), mixed_.begin());
    unsigned made = 0;
    if (groups > 0) {
      resamp_crcf_execute_block(resampler, middle_.data(), static_cast<unsigned>(groups), resampled_.data(), &made);
    }
    out->insert(out->end(), resampled_.begin(), resampled_.begin() + made);
  }
}

void DetectionFilter::Deleter::operator()(void* q) const {
  firfilt_crcf_destroy(static_cast<firfilt_crcf>(q));
}

DetectionFilter::DetectionFilter(double dot_ms)
    : length_(std::max(1, static_cast<int>(std::lround(dot_ms / kChannelFrameMs)))),
      turn_(std::polar(1.0f, static_cast<float>(kTwoPi * kReferenceHz / kChannelRate))) {
  fir_.reset(firfilt_crcf_create_rect(static_cast<unsigned>(length_)));
  // The references: a Hann window two dots long, whose sidelobes fall far
  // faster than the rectangle's, scaled to pass white noise as the matched
  // filter does (Σh² = its length).
  const int n = 2 * length_ + 1;
  std::vector<float> taps(static_cast<std::size_t>(n));
  double energy = 0;
  for (int i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(kTwoPi * (i + 1) / (n + 1));
    taps[static_cast<std::size_t>(i)] = static_cast<float>(w);
    energy += w * w;
  }
  for (float& t : taps) t = static_cast<float>(t * std::sqrt(length_ / energy));
  below_.reset(firfilt_crcf_create(taps.data(), static_cast<unsigned>(n)));
  above_.reset(firfilt_crcf_create(taps.data(), static_cast<unsigned>(n)));
}

void DetectionFilter::Process(std::span<const ChannelFrame> frames, std::vector<DetectedFrame>* out) {
  auto* fir = static_cast<firfilt_crcf>(fir_.get());
  auto* below = static_cast<firfilt_crcf>(below_.get());
  auto* above = static_cast<firfilt_crcf>(above_.get());
  for (const ChannelFrame& x : frames) {
    DetectedFrame d;
    ChannelFrame y;
    firfilt_crcf_push(fir, x);
    firfilt_crcf_execute(fir, &y);
    d.power = std::norm(y);
    // Shifting the frames up moves what lay below the pitch to 0 Hz.
    firfilt_crcf_push(below, x * phase_);
    firfilt_crcf_execute(below, &y);
    d.below = std::norm(y);
    firfilt_crcf_push(above, x * std::conj(phase_));
    firfilt_crcf_execute(above, &y);
    d.above = std::norm(y);
    out->push_back(d);
    phase_ *= turn_;
    // Keep the rotator on the unit circle.
    if (++frames_ % 1024 == 0) phase_ /= std::abs(phase_);
  }
}

}  // namespace vellicord
