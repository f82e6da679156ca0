// The first stages of the receiver: the channel at a pitch, and the
// detection filter matched to the element length.
//
// Channel: the audio mixed down from the pitch to 0 Hz (liquid's NCO) and
// brought to kChannelRate complex frames a second: by a whole factor to
// 2 kHz or more (liquid's Kaiser decimator), then by liquid's arbitrary-rate
// resampler, whose filter keeps ±kChannelRate × 0.45 Hz around the pitch.
// (Not liquid's multi-stage resampler: its design leaks memory in the
// liquid of Debian 12.)
//
// DetectionFilter: the filter matched to a key-down of one dot: the sum of
// the last dot's frames (liquid's rectangular FIR), whose output power is
// largest, against white noise, for a tone keyed for a dot. It delays an
// edge by half a dot: a mark from a to b is above half its level from
// a + dot/2 to b + dot/2. Beside it, a filter kReferenceHz below and one
// above the pitch measure the noise alone (Hann windows of two dots,
// passing white noise as the matched filter does): the keyed tone reaches
// them only through their far sidelobes, and another station close by on
// one side leaves the other.
//
// Values that own liquid objects (moved, not copied); one thread at a time.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vellicord {

inline constexpr int kChannelRate = 500;                        // complex frames a second
inline constexpr double kChannelFrameMs = 1000.0 / kChannelRate;  // 2 ms

using ChannelFrame = std::complex<float>;

// The detection filter's output powers of one frame: at the pitch, and
// kReferenceHz below and above it.
struct DetectedFrame {
  float power = 0;
  float below = 0;
  float above = 0;
};

class Channel {
 public:
  Channel(double pitch_hz, int sample_rate);
  // Appends the channel frames the samples complete to *out.
  void Process(std::span<const float> samples, std::vector<ChannelFrame>* out);
  double PitchHz() const { return pitch_hz_; }
  // How late a frame is behind the audio, ms.
  double DelayMs() const { return delay_ms_; }

 private:
  struct NcoDeleter {
    void operator()(void* q) const;
  };
  struct DecimatorDeleter {
    void operator()(void* q) const;
  };
  struct ResamplerDeleter {
    void operator()(void* q) const;
  };
  double pitch_hz_;
  double delay_ms_ = 0;
  int factor_ = 1;                                     // the decimator's
  std::unique_ptr<void, NcoDeleter> nco_;              // an nco_crcf
  std::unique_ptr<void, DecimatorDeleter> decimator_;  // a firdecim_crcf
  std::unique_ptr<void, ResamplerDeleter> resampler_;  // a resamp_crcf
  std::vector<ChannelFrame> mixed_;      // mixed samples: those left over, then a block
  std::size_t pending_ = 0;              // left over from the last block (< factor_)
  std::vector<ChannelFrame> middle_;     // scratch: decimated
  std::vector<ChannelFrame> resampled_;  // scratch, one block
};

class DetectionFilter {
 public:
  static constexpr double kReferenceHz = 150;
  // Matched to a dot of dot_ms (at least one frame).
  explicit DetectionFilter(double dot_ms);
  // The output powers of each frame, appended to *out.
  void Process(std::span<const ChannelFrame> frames, std::vector<DetectedFrame>* out);
  int LengthFrames() const { return length_; }
  double DotMs() const { return length_ * kChannelFrameMs; }
  // The delay of an edge, ms.
  double DelayMs() const { return 0.5 * length_ * kChannelFrameMs; }

 private:
  struct Deleter {
    void operator()(void* q) const;
  };
  int length_;
  std::unique_ptr<void, Deleter> fir_;    // firfilt_crcf objects: at the pitch,
  std::unique_ptr<void, Deleter> below_;  // below it
  std::unique_ptr<void, Deleter> above_;  // and above it
  ChannelFrame turn_;                     // the reference's rotation a frame
  ChannelFrame phase_{1, 0};
  std::int64_t frames_ = 0;
};

}  // namespace vellicord
