/*
 * Plays a recording out in blocks on a simulated clock, and measures input level over fixed
 * windows that run on across calls.
 */
#include "receive/audio_source.h"

#include <algorithm>
#include <cmath>

namespace vellicord {

// A block of 0 frames would keep Read from ever reaching the end.
PacedSource::PacedSource(std::vector<float> audio, int sample_rate, std::size_t block_frames)
    : audio_(std::move(audio)), rate_(sample_rate), block_(std::max<std::size_t>(1, block_frames)) {}

SourceRead PacedSource::Read(std::span<float> out, int wait_ms) {
  SourceRead r;
  if (given_ >= audio_.size()) {
    r.ended = true;
    return r;
  }
  const std::size_t end = std::min(audio_.size(), given_ + std::min(block_, out.size()));
  const double ready_ms = 1000.0 * static_cast<double>(end) / rate_;
  // A block not due within the wait uses up the whole wait and yields nothing: 441 frames at
  // 44,100, waits of 4 ms, give nothing at 4 and 8, then the block at 10.
  if (ready_ms > now_ms_ + wait_ms) {
    now_ms_ += wait_ms;
    return r;
  }
  now_ms_ = std::max(now_ms_, ready_ms);
  std::copy(audio_.begin() + static_cast<std::ptrdiff_t>(given_), audio_.begin() + static_cast<std::ptrdiff_t>(end),
            out.begin());
  r.frames = end - given_;
  given_ = end;
  return r;
}

InputMeter::InputMeter(int sample_rate)
    : window_(std::max<std::size_t>(1, static_cast<std::size_t>(sample_rate * kWindowMs / 1000))) {}

bool InputMeter::Add(std::span<const float> samples) {
  bool completed = false;
  for (const float x : samples) {
    // One NaN or infinity would spoil the sum for the whole window.
    const float a = std::isfinite(x) ? std::abs(x) : 0.0f;
    sum_ += static_cast<double>(a) * a;
    peak_ = std::max(peak_, a);
    clipping_ = clipping_ || a >= kClipLevel;
    if (++count_ < window_) continue;
    // The peak is squared to share this formula: 0.5 gives 0.25, about -6 dB.
    const auto db = [](double power) { return power > 0 ? std::max(kFloorDb, 10 * std::log10(power)) : kFloorDb; };
    rms_db_ = db(sum_ / static_cast<double>(count_));
    peak_db_ = db(static_cast<double>(peak_) * peak_);
    clipped_ = clipping_;
    count_ = 0;
    sum_ = 0;
    peak_ = 0;
    clipping_ = false;
    completed = true;
  }
  return completed;
}

}  // namespace vellicord
