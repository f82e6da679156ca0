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
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

void Channel::NcoDeleter::operator()(void* q) const { nco_crcf_destroy(static_cast<nco_crcf>(q)); }
void Channel::ResamplerDeleter::operator()(void* q) const {
  msresamp_crcf_destroy(static_cast<msresamp_crcf>(q));
}

Channel::Channel(double pitch_hz, int sample_rate) : pitch_hz_(pitch_hz) {
  auto* nco = nco_crcf_create(LIQUID_VCO);
  nco_crcf_set_frequency(nco, static_cast<float>(kTwoPi * pitch_hz / sample_rate));
  nco_.reset(nco);
  const auto rate = static_cast<float>(static_cast<double>(kChannelRate) / sample_rate);
  auto* resampler = msresamp_crcf_create(rate, kStopBandDb);
  // liquid gives the resampler's delay in input samples.
  delay_ms_ = 1000.0 * msresamp_crcf_get_delay(resampler) / sample_rate;
  resampler_.reset(resampler);
  mixed_.resize(kBlockSamples);
  resampled_.resize(static_cast<std::size_t>(std::ceil(2 + 2 * rate * kBlockSamples)));
}

void Channel::Process(std::span<const float> samples, std::vector<ChannelFrame>* out) {
  auto* nco = static_cast<nco_crcf>(nco_.get());
  auto* resampler = static_cast<msresamp_crcf>(resampler_.get());
  for (std::size_t start = 0; start < samples.size(); start += kBlockSamples) {
    const std::size_t n = std::min(kBlockSamples, samples.size() - start);
    for (std::size_t i = 0; i < n; ++i) {
      nco_crcf_mix_down(nco, ChannelFrame(samples[start + i], 0), &mixed_[i]);
      nco_crcf_step(nco);
    }
    unsigned made = 0;
    msresamp_crcf_execute(resampler, mixed_.data(), static_cast<unsigned>(n), resampled_.data(), &made);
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
