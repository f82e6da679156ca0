/*
 * Keys a text element by element into 16-bit samples. Make checks the conditions and builds the
 * stage; after that, each part is started by BeginLeadIn, Begin or BeginTail, which sets its frame
 * count, and Write draws that count down through Produce. Produce either feeds a key envelope to
 * the stage in scratch-sized blocks or, with no stage, computes the keyed tone directly. The clock
 * time_ms_ runs on from element to element, so elements must be begun in text order and written
 * out fully.
 */
#include "conditions/band_keying.h"

#include <algorithm>
#include <cmath>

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
    // Sized once here so that writing never has to allocate; without a stage it stays empty and
    // unused.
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

namespace {
std::int64_t Frames(double ms) { return std::llround(ms * kFrameRate / 1000); }

// A raised-cosine fade, 0 at x = 0 to 1 at x = 1.
double Fade(double x) { return x >= 1 ? 1.0 : 0.5 - 0.5 * std::cos(kPi * std::max(x, 0.0)); }
}  // namespace

std::int64_t BandKeying::LeadInFrames(const BandConditions& conditions) {
  return conditions.ChangesSound() ? Frames(kLeadInMs) : 0;
}

std::int64_t BandKeying::TailFrames(const BandConditions& conditions) {
  return conditions.ChangesSound() ? BandStage::LatencyFramesAt(kFrameRate) + Frames(kRunOnMs) : 0;
}

void BandKeying::BeginLeadIn() {
  part_ = Part::kLeadIn;
  mark_ = false;
  phase_index_ = 0;
  // Without a stage this is 0 frames, so ElementDone() holds at once and Write returns 0.
  element_frames_ = frames_left_ = stage_ ? Frames(kLeadInMs) : 0;
}

void BandKeying::BeginTail() {
  part_ = Part::kTail;
  mark_ = false;
  phase_index_ = 0;
  // The latency comes first so the last element's delayed sound gets out before the fade: of the
  // 400 ms run-on, 100 ms pass at full gain and the last 300 ms fade.
  element_frames_ = frames_left_ = stage_ ? stage_->LatencyFrames() + Frames(kRunOnMs) : 0;
}

double BandKeying::PartGain() const {
  if (part_ == Part::kLeadIn) return Fade(phase_index_ / static_cast<double>(Frames(kFadeInMs)));
  if (part_ == Part::kTail) {
    return Fade(static_cast<double>(element_frames_ - phase_index_) / static_cast<double>(Frames(kFadeOutMs)));
  }
  return 1;
}

void BandKeying::Begin(Element e) {
  part_ = Part::kElement;
  // Uses the previous element's length, so it must run before length_ms_ is replaced.
  time_ms_ -= length_ms_;  // the running clock's remainder
  const double nominal = ElementLength(keying_, e);
  length_ms_ = fist_ ? fist_->Length(e, nominal) : nominal;
  mark_ = IsMark(e);
  phase_index_ = 0;
  // Stepped as Produce steps them.
  element_frames_ = 0;
  // Counted by the same repeated addition, not a division, so rounding cannot make the count
  // differ from the frames Produce steps through. With a frame period p, a 2.5p element from 0
  // takes 3 frames (0, p, 2p) and leaves 0.5p; the next 2.5p element then takes 2.
  for (double t = time_ms_; t < length_ms_; t += kFramePeriodMs) ++element_frames_;
  frames_left_ = element_frames_;
}

void BandKeying::Produce(std::int16_t* out, std::size_t n) {
  if (stage_ && part_ != Part::kElement) {
    // Key up, off the text's running clock, faded in or out.
    std::fill(key_.begin(), key_.end(), 0.0f);
    for (std::size_t at = 0; at < n; at += kScratchFrames) {
      const std::size_t m = std::min(kScratchFrames, n - at);
      stage_->Process(std::span<const float>(key_.data(), m), std::span<std::int16_t>(out + at, m));
      for (std::size_t i = 0; i < m; ++i) {
        // PartGain reads phase_index_, so the index moves on only after the sample is scaled.
        out[at + i] = static_cast<std::int16_t>(std::lrint(out[at + i] * PartGain()));
        ++phase_index_;
      }
    }
    return;
  }
  if (stage_) {
    for (std::size_t at = 0; at < n; at += kScratchFrames) {
      // The last block may be short: 1200 frames go as 512, 512 and 176.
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
    // Spaces advance the clock too, or the next element's remainder would be wrong.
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

// Leaves the element's clock and frames_left_ alone, so idle time does not shift the text's
// timing; a stage still runs on, with its output unfaded.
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
