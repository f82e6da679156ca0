// Where live audio comes from: the sound card's input (PortAudioInput), or,
// in the tests and the benchmark, a recording given out a block at a time
// on a clock the caller controls (PacedSource). And the input's level.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vellicord {

struct SourceRead {
  std::size_t frames = 0;  // copied into the caller's span
  bool ended = false;      // nothing more will come
  std::string error;       // the input failed: why, naming it
};

// Threads: one reader (the listener's thread) calls everything; an
// implementation keeps its own capture thread or callback to itself.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual int SampleRate() const = 0;
  // Waits at most wait_ms for audio, then gives what has come, at most
  // out.size() frames (one channel, full scale 1).
  virtual SourceRead Read(std::span<float> out, int wait_ms) = 0;
  // The source's clock, ms from its start.
  virtual double NowMs() const = 0;
};

// A recording given out as a sound card gives its input: a block of
// block_frames at a time, each when its last frame has been "captured" on
// the source's own clock. Read advances that clock by the wait (no real
// time passes), so the time at which a character is shown can be compared
// with the audio's. Any one thread.
class PacedSource : public AudioSource {
 public:
  PacedSource(std::vector<float> audio, int sample_rate, std::size_t block_frames);
  int SampleRate() const override { return rate_; }
  SourceRead Read(std::span<float> out, int wait_ms) override;
  double NowMs() const override { return now_ms_; }

 private:
  std::vector<float> audio_;
  int rate_;
  std::size_t block_;
  std::size_t given_ = 0;
  double now_ms_ = 0;
};

// The level of the input, over blocks of kWindowMs: the RMS and the peak,
// dB under full scale (a full-scale sine's RMS is -3 dB).
class InputMeter {
 public:
  static constexpr double kWindowMs = 100;
  static constexpr double kFloorDb = -120;
  static constexpr float kClipLevel = 0.999f;
  explicit InputMeter(int sample_rate);
  // Takes samples; true when a window has been completed (its figures are
  // then the ones below).
  bool Add(std::span<const float> samples);
  double RmsDb() const { return rms_db_; }
  double PeakDb() const { return peak_db_; }
  bool Clipped() const { return clipped_; }  // in the last window

 private:
  std::size_t window_;
  std::size_t count_ = 0;
  double sum_ = 0;
  float peak_ = 0;
  bool clipping_ = false;
  double rms_db_ = kFloorDb;
  double peak_db_ = kFloorDb;
  bool clipped_ = false;
};

}  // namespace vellicord
