/*
 * Turns real audio into the power and phase step of narrow channels, in two streaming stages.
 * BandInput passes each block through the decimator and resampler, where the rate needs them, and
 * then the Hilbert transform, having added up their delays as it built them. Channelizer gathers
 * band samples into hops for the filter bank and compares each channel with its own previous
 * frame. Both keep filter state and incomplete groups between calls, so audio must arrive in order
 * but may be cut anywhere.
 */
#include "receive/channelizer.h"

// Before liquid.h, so that its complex type is std::complex<float>.
#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>

namespace vellicord {

namespace {
constexpr float kStopBandDb = 60;
constexpr unsigned kDecimatorSemiLength = 8;  // in output samples
constexpr unsigned kResamplerSemiLength = 13;
constexpr unsigned kFilterBank = 64;
constexpr unsigned kHilbertSemiLength = 16;   // its filter: 4 × this + 1 taps
constexpr unsigned kBankSemiLength = 4;       // the prototype: 2 × kChannels × this + 1 taps
constexpr std::size_t kBlockSamples = 4096;
}  // namespace

// The division rounds down, so decimation never lands under kBandRate: 48,000 gives a factor of 6
// and exactly 8,000, with no resampler; 44,100 gives 5 and 8,820, which the resampler then scales
// by about 0.907.
BandInput::BandInput(int sample_rate) {
  factor_ = std::max(1, sample_rate / kBandRate);
  const double middle_rate = static_cast<double>(sample_rate) / factor_;
  if (factor_ > 1) {
    auto* d = firdecim_rrrf_create_kaiser(static_cast<unsigned>(factor_), kDecimatorSemiLength, kStopBandDb);
    firdecim_rrrf_set_scale(d, 1.0f / static_cast<float>(factor_));  // unit gain at 0 Hz
    decimator_ = Liquid(d, {[](void* q) { firdecim_rrrf_destroy(static_cast<firdecim_rrrf>(q)); }});
    delay_ms_ += 1000.0 * factor_ * kDecimatorSemiLength / sample_rate;
  }
  if (std::abs(middle_rate - kBandRate) > 1e-6) {
    const auto rate = static_cast<float>(kBandRate / middle_rate);
    // The cutoff is a share of the resampler's input rate (below its half,
    // for a rate under kBandRate).
    auto* r = resamp_rrrf_create(rate, kResamplerSemiLength, static_cast<float>(std::min(kBandKeptHz, 0.45 * middle_rate) / middle_rate),
                                 kStopBandDb, kFilterBank);
    resampler_ = Liquid(r, {[](void* q) { resamp_rrrf_destroy(static_cast<resamp_rrrf>(q)); }});
    delay_ms_ += 1000.0 * resamp_rrrf_get_delay(r) / middle_rate;
  }
  hilbert_ = Liquid(firhilbf_create(kHilbertSemiLength, kStopBandDb),
                    {[](void* q) { firhilbf_destroy(static_cast<firhilbf>(q)); }});
  // The filter's middle tap lies 2 × 16 = 32 samples in, 4 ms at kBandRate; with the decimator's 8
  // ms, audio at 48,000 comes out 12 ms late.
  delay_ms_ += 1000.0 * 2 * kHilbertSemiLength / kBandRate;
  // Samples left over from the last block can complete one more group: at a factor of 6, 5 + 4,096
  // samples make 683 groups, though 4,096 / 6 gives only 682.
  middle_.resize(kBlockSamples / static_cast<std::size_t>(factor_) + 2);
  resampled_.resize(static_cast<std::size_t>(std::ceil(4 + 2.0 * kBandRate / middle_rate * middle_.size())));
}

void BandInput::Process(std::span<const float> samples, std::vector<BandSample>* out) {
  auto* hilbert = static_cast<firhilbf>(hilbert_.get());
  const auto factor = static_cast<std::size_t>(factor_);
  for (std::size_t start = 0; start < samples.size(); start += kBlockSamples) {
    const std::span<const float> block = samples.subspan(start, std::min(kBlockSamples, samples.size() - start));
    std::span<const float> middle = block;
    if (decimator_) {
      // Whole groups of factor samples go through the decimator; the rest
      // waits for the next block.
      pending_.insert(pending_.end(), block.begin(), block.end());
      const std::size_t groups = pending_.size() / factor;
      if (groups > 0) {
        firdecim_rrrf_execute_block(static_cast<firdecim_rrrf>(decimator_.get()), pending_.data(),
                                    static_cast<unsigned>(groups), middle_.data());
      }
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(groups * factor));
      middle = std::span<const float>(middle_).first(groups);
    }
    std::span<const float> band = middle;
    if (resampler_) {
      unsigned made = 0;
      if (!middle.empty()) {
        resamp_rrrf_execute_block(static_cast<resamp_rrrf>(resampler_.get()), const_cast<float*>(middle.data()),
                                  static_cast<unsigned>(middle.size()), resampled_.data(), &made);
      }
      band = std::span<const float>(resampled_).first(made);
    }
    for (const float x : band) {
      BandSample y;
      firhilbf_r2c_execute(hilbert, x, &y);
      out->push_back(y);
    }
  }
}

void Channelizer::Deleter::operator()(void* q) const { firpfbch2_crcf_destroy(static_cast<firpfbch2_crcf>(q)); }

Channelizer::Channelizer()
    : bank_(firpfbch2_crcf_create_kaiser(LIQUID_ANALYZER, kChannels, kBankSemiLength, kStopBandDb)),
      out_(kChannels), last_(kWidth) {
  hop_.reserve(kHopSamples);
}

// A quarter turn in a 32 ms frame is 0.25 / 0.032 = 7.8 Hz, halfway to the next channel. The angle
// wraps at half a turn, so offsets past ±15.6 Hz come out as others within it.
double Channelizer::OffsetHz(std::complex<double> turn) {
  constexpr double kTwoPi = 6.283185307179586;
  return std::arg(turn) / kTwoPi * 1000 / kFrameMs;
}

void Channelizer::Process(std::span<const BandSample> samples, std::vector<ChannelPower>* out) {
  auto* bank = static_cast<firpfbch2_crcf>(bank_.get());
  for (const BandSample& x : samples) {
    // An unfinished hop stays here between calls; the bank takes half as many new samples as it
    // has channels.
    hop_.push_back(x);
    if (hop_.size() < static_cast<std::size_t>(kHopSamples)) continue;
    firpfbch2_crcf_execute(bank, hop_.data(), out_.data());
    hop_.clear();
    for (int i = 0; i < kWidth; ++i) {
      const BandSample y = out_[static_cast<std::size_t>(kFirstChannel + i)];
      // last_ starts at zero, so the first frame's turns are zero and add nothing to a sum of
      // turns.
      out->push_back({std::norm(y), y * std::conj(last_[static_cast<std::size_t>(i)])});
      last_[static_cast<std::size_t>(i)] = y;
    }
  }
}

}  // namespace vellicord
