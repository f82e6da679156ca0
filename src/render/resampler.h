// Converts mono audio from 44,100 to 48,000 frames a second (the only rates
// Opus takes are 8, 12, 16, 24 and 48 kHz): a windowed-sinc filter with 160
// phases, one for each output position between two input frames
// (48,000 / 44,100 = 160 / 147), flat to beyond 18 kHz.
//
// Not thread-safe; one owner.
#pragma once

#include <cstdint>
#include <vector>

namespace vellicord {

class Resampler48k {
 public:
  static constexpr int kUp = 160;    // output frames ...
  static constexpr int kDown = 147;  // ... per this many input frames
  static constexpr int kTaps = 32;   // input frames each output frame weighs

  Resampler48k();

  // Takes count input samples (full scale ±32768) and appends the output
  // frames they complete to *out (full scale ±1.0).
  void Push(const std::int16_t* in, std::size_t count, std::vector<float>* out);
  // Appends the remaining output: in all, round(input × 160 / 147) frames.
  void Finish(std::vector<float>* out);

 private:
  void Produce(std::int64_t available, std::int64_t limit, std::vector<float>* out);

  std::vector<float> table_;    // kUp phases × kTaps weights
  std::vector<float> history_;  // input from absolute index first_
  std::int64_t first_ = 0;      // absolute input index of history_[0]
  std::int64_t input_ = 0;      // input frames taken
  std::int64_t output_ = 0;     // output frames given
};

}  // namespace vellicord
