#include "conditions/band_keying.h"

#include <algorithm>

#include "model/tone.h"

namespace vellicord {

BandStageSetup StageSetup(const KeyingCopy& keying, const BandConditions& conditions) {
  // A dot lasts 1200 / WPM ms.
  const double wpm = keying.DotLen > 0 ? 1200 / keying.DotLen : kDefaultSpeedWpm;
  return {conditions, keying.Tone, wpm, kFrameRate, keying.RiseTime};
}

std::unique_ptr<BandKeying> BandKeying::Make(const KeyingCopy& keying,
                                             const BandConditions& conditions,
                                             const CodeTable& table,
                                             std::vector<std::string>* problems) {
  std::unique_ptr<BandKeying> made(new BandKeying(keying, conditions));
  if (conditions.ChangesSound()) {
    made->stage_ = BandStage::Make(StageSetup(keying, conditions), table, problems);
    if (!made->stage_) return nullptr;
    made->key_.resize(kScratchFrames);
  } else if (std::vector<std::string> found = conditions.Check(); !found.empty()) {
    if (problems) *problems = std::move(found);
    return nullptr;
  }
  return made;
}

BandKeying::BandKeying(const KeyingCopy& keying, const BandConditions& conditions)
    : keying_(keying) {
  if (conditions.fist.kind != FistKind::kSteady) fist_.emplace(conditions);
}

void BandKeying::Begin(Element e) {
  time_ms_ -= length_ms_;  // the running clock's remainder
  const double nominal = ElementLength(keying_, e);
  length_ms_ = fist_ ? fist_->Length(e, nominal) : nominal;
  mark_ = IsMark(e);
  phase_index_ = 0;
  // Stepped as Produce steps them.
  element_frames_ = 0;
  for (double t = time_ms_; t < length_ms_; t += kFramePeriodMs) ++element_frames_;
  frames_left_ = element_frames_;
}

void BandKeying::Produce(std::int16_t* out, std::size_t n) {
  if (stage_) {
    for (std::size_t at = 0; at < n; at += kScratchFrames) {
      const std::size_t m = std::min(kScratchFrames, n - at);
      for (std::size_t i = 0; i < m; ++i) {
        key_[i] = mark_ ? static_cast<float>(KeyEnvelope(keying_, time_ms_, length_ms_)) : 0.0f;
        time_ms_ += kFramePeriodMs;
        ++phase_index_;
      }
      stage_->Process(std::span<const float>(key_.data(), m), std::span<std::int16_t>(out + at, m));
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = mark_ ? KeyedSample(keying_, phase_index_, time_ms_, length_ms_) : std::int16_t{0};
    time_ms_ += kFramePeriodMs;
    ++phase_index_;
  }
}

std::size_t BandKeying::Write(std::span<std::int16_t> out) {
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(frames_left_, static_cast<std::int64_t>(out.size())));
  Produce(out.data(), n);
  frames_left_ -= static_cast<std::int64_t>(n);
  return n;
}

void BandKeying::WriteIdle(std::span<std::int16_t> out) {
  if (!stage_) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    return;
  }
  std::fill(key_.begin(), key_.end(), 0.0f);
  for (std::size_t at = 0; at < out.size(); at += kScratchFrames) {
    const std::size_t m = std::min(kScratchFrames, out.size() - at);
    stage_->Process(std::span<const float>(key_.data(), m), out.subspan(at, m));
  }
}

}  // namespace vellicord
