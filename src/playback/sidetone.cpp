#include "playback/sidetone.h"

#include <algorithm>

#include "model/tone.h"

namespace vellicord {

void SidetoneTone::SetKeying(const KeyingCopy& k) {
  tone_hz_.store(k.Tone, std::memory_order_relaxed);
  rise_ms_.store(k.RiseTime, std::memory_order_relaxed);
  fall_ms_.store(k.FallTime, std::memory_order_relaxed);
}

void SidetoneTone::Render(std::int16_t* interleaved, std::size_t frames) {
  const bool down = down_.load(std::memory_order_acquire);
  const double tone_hz = tone_hz_.load(std::memory_order_relaxed);
  // A ramp of no length is one frame long: a step would click.
  const double rise_step =
      1.0 / std::max(1.0, rise_ms_.load(std::memory_order_relaxed) / kFramePeriodMs);
  const double fall_step =
      1.0 / std::max(1.0, fall_ms_.load(std::memory_order_relaxed) / kFramePeriodMs);
  // A whole second of frames is a whole number of periods of a tone of
  // whole Hz: the phase goes back by that much rather than growing for ever.
  const bool whole_hz = tone_hz == static_cast<double>(static_cast<std::int64_t>(tone_hz));
  for (std::size_t i = 0; i < frames; ++i) {
    if (down) {
      if (level_ == 0) phase_ = 0;
      level_ = std::min(1.0, level_ + rise_step);
    } else {
      level_ = std::max(0.0, level_ - fall_step);
    }
    std::int16_t sample = 0;
    if (level_ > 0) {
      sample = static_cast<std::int16_t>(ToneWave(tone_hz, phase_) * level_);
      if (++phase_ == kFrameRate && whole_hz) phase_ = 0;
    }
    interleaved[2 * i] = sample;
    interleaved[2 * i + 1] = sample;
  }
}

bool VirtualSidetoneOutput::Start(SidetoneTone* tone, std::string* error) {
  if (!fail_.empty()) {
    *error = std::move(fail_);
    fail_.clear();
    return false;
  }
  tone_ = tone;
  return true;
}

void VirtualSidetoneOutput::Pull(std::size_t frames) {
  if (!tone_) return;
  const std::size_t at = samples_.size();
  samples_.resize(at + 2 * frames);
  tone_->Render(samples_.data() + at, frames);
}

}  // namespace vellicord
