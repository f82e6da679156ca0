#include "playback/buffer_output.h"

#include <algorithm>

#include "model/tone.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;

// A worker this far behind its timeline (a stalled machine) starts afresh
// instead of shortening the following gaps to catch up.
constexpr milliseconds kMaxLag{50};

}  // namespace

std::size_t BufferFrames(double length_ms) {
  const long double n = static_cast<long double>(length_ms) * 44100 * 0.001L;
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void SynthesizeTone(const KeyingCopy& k, double length_ms, std::int16_t* samples,
                    std::size_t frames) {
  // Every buffer starts at time 0, and each frame's time is formed afresh.
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) * 1000 / kFrameRate;
    samples[2 * i] = samples[2 * i + 1] =
        KeyedSample(k, static_cast<std::int32_t>(i), t, length_ms);
  }
}

BufferOutput::BufferOutput(AudioDevice& device, DeviceFeed& feed, ElementTimeline& timeline,
                           const KeyingCopy& keying)
    : device_(device), feed_(feed), timeline_(timeline), keying_(keying) {}

void BufferOutput::Open(Messages& messages) {
  const std::size_t n_dot = BufferFrames(keying_.DotLen);
  const std::size_t n_dush = BufferFrames(keying_.DushLen);
  block_.assign(2 * (n_dot + n_dush), 0);
  voice_block_.assign(2 * kMaxWriteFrames, 0);
  dot_ = {block_.data(), n_dot, false};
  dush_ = {block_.data() + 2 * n_dot, n_dush, false};
  SynthesizeTone(keying_, keying_.DotLen, block_.data(), n_dot);
  SynthesizeTone(keying_, keying_.DushLen, block_.data() + 2 * n_dot, n_dush);

  if (int rc = device_.Prepare(dot_); rc != AudioDevice::kOk) {
    feed_.Collect(messages, "DotPrep ", rc);
  }
  if (int rc = device_.Prepare(dush_); rc != AudioDevice::kOk) {
    feed_.Collect(messages, "DushPrep ", rc);
  }
}

void BufferOutput::Close(Messages& messages) {
  if (int rc = device_.Unprepare(dot_); rc != AudioDevice::kOk) {
    feed_.Collect(messages, "DotUnprep ", rc);
  }
  if (int rc = device_.Unprepare(dush_); rc != AudioDevice::kOk) {
    feed_.Collect(messages, "DushUnprep ", rc);
  }
  block_.clear();
  block_.shrink_to_fit();
  dot_.data = dush_.data = nullptr;
}

void BufferOutput::Play(const QueuedElement& element) {
  const std::int8_t code = element.code;
  if (feed_.Failed()) return;  // nothing can sound: let the ring drain
  const TimePoint now = device_.Now();
  const DeviceClock::duration ahead = device_.WriteAhead();
  if (ahead > DeviceClock::duration::zero()) {
    // Written ahead, the timeline goes on as long as its end has not been
    // rendered yet, however often the ring ran dry; beyond that it starts
    // afresh where a buffer written now still sounds whole.
    const TimePoint earliest = device_.EarliestStart();
    if (timeline_.Resync() && timeline_.Cursor() < earliest) timeline_.MoveTo(earliest);
  } else if (timeline_.Resync() || now - timeline_.Cursor() > kMaxLag + device_.WriteSlack()) {
    // Late by no more than the device's slack, the next buffer still sounds
    // on time: only beyond it does the timeline start afresh.
    timeline_.MoveTo(now);
  }
  timeline_.Placed();
  switch (code) {
    case kDot:
    case kDush: {
      if (timeline_.PrevMark()) {
        timeline_.Advance(TruncatedMs(keying_.MarkSpaceLen));
        feed_.SleepUntilDue(timeline_.Cursor());
      }
      DeviceBuffer& buffer = code == kDot ? dot_ : dush_;
      const TimePoint start = timeline_.Cursor();
      timeline_.NoteTone(start, start + FramesToDuration(buffer.frames), element);
      if (feed_.WriteBuffer(&buffer, {}, start, code == kDot ? "DotWrite " : "DushWrite ")) {
        timeline_.Advance(FramesToDuration(buffer.frames));
      }
      timeline_.SetPrevMark(true);
      break;
    }
    case kCharSpace:
    case kWordSpace:
      timeline_.Advance(TruncatedMs(code == kCharSpace ? keying_.CharSpaceLen : keying_.WordSpaceLen));
      feed_.SleepUntilDue(timeline_.Cursor());
      timeline_.SetPrevMark(false);
      break;
    case kAnswer:
      if (element.answer) PlayAnswer(*element.answer);
      timeline_.SetPrevMark(false);
      break;
    case kHalfSpace:
      timeline_.Advance(TruncatedMs(keying_.CharSpaceLen / 2));
      feed_.SleepUntilDue(timeline_.Cursor());
      timeline_.SetPrevMark(false);
      break;
    default:
      break;
  }
}

void BufferOutput::PlayAnswer(const AnswerSound& answer) {
  timeline_.Advance(TruncatedMs(answer.delay_ms));
  const std::vector<std::int16_t>& voice = answer.voice;
  for (std::size_t at = 0; at < voice.size() && feed_.DeviceOpen();) {
    const std::size_t n = std::min(kMaxWriteFrames, voice.size() - at);
    for (std::size_t i = 0; i < n; ++i) voice_block_[2 * i] = voice_block_[2 * i + 1] = voice[at + i];
    feed_.SleepUntilDue(timeline_.Cursor());
    if (!feed_.WriteBuffer(nullptr, std::span<const std::int16_t>(voice_block_.data(), 2 * n),
                           timeline_.Cursor(), "SpeechWrite ")) {
      return;
    }
    timeline_.Advance(FramesToDuration(n));
    at += n;
  }
}

}  // namespace vellicord
