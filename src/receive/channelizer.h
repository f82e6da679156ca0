// The skimmer's first stages: the whole passband brought to one rate, and
// split into narrow channels.
//
// BandInput: audio at any rate (8,000 to 192,000 frames a second) brought
// to kBandRate: by a whole factor (liquid's Kaiser decimator), then, where
// that does not land on kBandRate, by liquid's arbitrary-rate resampler,
// whose filter keeps up to kBandKeptHz. Then made analytic by liquid's
// Hilbert transform: its real part is the band itself, only later by the
// transform's delay, and it holds no negative frequencies, so a signal is
// moved in pitch by turning it (see Skimmer).
//
// Channelizer: liquid's polyphase filter bank (firpfbch2, twice
// oversampled, a Kaiser prototype) over the analytic band: kChannels
// channels kChannelSpacingHz apart, each a frame every kHopSamples (32 ms);
// each frame gives, for the channels from kFirstChannel to kLastChannel
// (kLowestPitchHz to kHighestPitchHz with a channel to spare on either
// side), the power and the turn: the output times the last frame's
// conjugate. A channel passes ±0.8 of the spacing flat and its skirts fall
// 40 dB within the next 0.4, so its power says little of where in it a
// tone lies; the turn's angle does: a tone δ Hz from the channel's middle
// turns its output by 2π × δ × kFrameMs / 1000 a frame, and a sum of turns
// weighs each frame by its power (the weighted phase difference).
//
// Values that own liquid objects (moved, not copied); one thread at a time.
#pragma once

#include <complex>
#include <memory>
#include <span>
#include <vector>

namespace vellicord {

inline constexpr int kBandRate = 8000;          // frames a second
inline constexpr double kBandKeptHz = 3600;     // the resampler's pass band
using BandSample = std::complex<float>;

// One channel of one frame.
struct ChannelPower {
  float power = 0;
  std::complex<float> turn;
};

// Destroys a liquid object by its own function.
struct LiquidDeleter {
  void (*destroy)(void*) = nullptr;
  void operator()(void* q) const { destroy(q); }
};

class BandInput {
 public:
  explicit BandInput(int sample_rate);
  // Appends the band samples the audio completes to *out.
  void Process(std::span<const float> samples, std::vector<BandSample>* out);
  // How late a band sample is behind the audio, ms.
  double DelayMs() const { return delay_ms_; }

 private:
  using Liquid = std::unique_ptr<void, LiquidDeleter>;
  int factor_ = 1;
  double delay_ms_ = 0;
  Liquid decimator_;  // a firdecim_rrrf, when factor_ > 1
  Liquid resampler_;  // a resamp_rrrf, when needed
  Liquid hilbert_;    // a firhilbf
  std::vector<float> pending_;    // samples waiting for a whole group of factor_
  std::vector<float> middle_;     // scratch: decimated
  std::vector<float> resampled_;  // scratch
};

class Channelizer {
 public:
  static constexpr int kChannels = 512;
  static constexpr int kHopSamples = kChannels / 2;
  static constexpr double kChannelSpacingHz = static_cast<double>(kBandRate) / kChannels;
  static constexpr double kFrameMs = 1000.0 * kHopSamples / kBandRate;
  static constexpr int kFirstChannel = 11;   // 171.9 Hz
  static constexpr int kLastChannel = 194;   // 3031.3 Hz
  static constexpr int kWidth = kLastChannel - kFirstChannel + 1;

  Channelizer();
  // Appends kWidth channels for each frame the samples complete to *out.
  void Process(std::span<const BandSample> samples, std::vector<ChannelPower>* out);
  // The pitch at the middle of channel kFirstChannel + index, Hz.
  static double PitchHz(int index) { return (kFirstChannel + index) * kChannelSpacingHz; }
  // How far from its channel's middle a tone lies that turns by turn, Hz.
  static double OffsetHz(std::complex<double> turn);

 private:
  struct Deleter {
    void operator()(void* q) const;
  };
  std::unique_ptr<void, Deleter> bank_;  // a firpfbch2_crcf
  std::vector<BandSample> hop_;          // samples of the frame being filled
  std::vector<BandSample> out_;          // scratch: one frame's channels
  std::vector<BandSample> last_;         // the last frame's, kWidth
};

}  // namespace vellicord
