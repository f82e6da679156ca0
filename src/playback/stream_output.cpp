/*
 * Keys queued elements into a block of mono samples and writes each block as stereo at its place
 * on one continuous timeline. Run alternates between filling and writing, pads with idle band
 * sound when text is late on a device written ahead, and adds the band's tail on a finish. The
 * stream's start is fixed when the first element is taken, and later times are counted from it in
 * frames. The queue lock is held for every ring call and let go around keying and block writes.
 */
#include "playback/stream_output.h"

#include <algorithm>

namespace vellicord {

StreamOutput::StreamOutput(AudioDevice& device, DeviceFeed& feed, ElementTimeline& timeline,
                           WorkTimer& block_times, std::unique_ptr<BandKeying> band,
                           std::vector<SnrChange> snr_changes)
    : device_(device),
      feed_(feed),
      timeline_(timeline),
      block_times_(block_times),
      band_(std::move(band)),
      snr_changes_(std::move(snr_changes)),
      mono_(kBlockFrames, 0),
      frames_(2 * kBlockFrames, 0) {}

TimePoint StreamOutput::KeyedEnd() const {
  return start_ + FramesToDuration(static_cast<std::size_t>(written_) + fill_);
}

// Reads the front element without freeing its slot and turns it into at most two band elements. A
// dot straight after a dash becomes a mark space and a dot, while a dot after a character space is
// a dot alone. An unknown code yields nothing, so FillBlock frees it on its next pass.
void StreamOutput::TakeLocked(ElementRing& ring) {
  in_play_ = ring.FrontLocked();
  taken_ = true;
  next_count_ = next_at_ = 0;
  answer_frames_ = answer_at_ = answer_lead_ = 0;
  switch (in_play_.code) {
    case kDot:
    case kDush:
      // Mark spaces are the worker's, between two marks.
      if (timeline_.PrevMark()) next_elements_[next_count_++] = Element::kMarkSpace;
      next_elements_[next_count_++] = in_play_.code == kDot ? Element::kDot : Element::kDash;
      timeline_.SetPrevMark(true);
      break;
    case kCharSpace:
    case kWordSpace:
      next_elements_[next_count_++] =
          in_play_.code == kCharSpace ? Element::kCharSpace : Element::kWordSpace;
      timeline_.SetPrevMark(false);
      break;
    case kAnswer:
      if (in_play_.answer) {
        // The lead holds band sound alone. The band's latency is part of it because keyed marks
        // come out that much late, and the voice must keep its delay relative to them.
        answer_lead_ = AnswerDelayFrames(in_play_.answer->delay_ms) + band_->LatencyFrames();
        answer_frames_ = answer_lead_ + static_cast<std::int64_t>(in_play_.answer->voice.size());
      }
      timeline_.SetPrevMark(false);
      break;
    case kHalfSpace:
      // The band's keying knows no half space: the nearest gap it has.
      next_elements_[next_count_++] = Element::kMarkSpace;
      timeline_.SetPrevMark(false);
      break;
    default:
      break;
  }
}

void StreamOutput::KeyAnswer(std::size_t n) {
  band_->WriteIdle(std::span<std::int16_t>(mono_).subspan(fill_, n));
  const std::vector<std::int16_t>& voice = in_play_.answer->voice;
  for (std::size_t i = 0; i < n; ++i) {
    // Negative while still in the lead: with a lead of 500 frames and 400 already keyed, the
    // voice's first sample falls at i = 100.
    const std::int64_t v = answer_at_ + static_cast<std::int64_t>(i) - answer_lead_;
    if (v < 0) continue;
    // Summed as int so that loud band sound plus voice is clamped, 30000 + 10000 giving 32767,
    // instead of wrapping round.
    const int mixed = mono_[fill_ + i] + voice[static_cast<std::size_t>(v)];
    mono_[fill_ + i] = static_cast<std::int16_t>(std::clamp(mixed, -32768, 32767));
  }
}

void StreamOutput::NoteTone(std::int64_t at, std::int64_t frames) {
  // The stage's output is its latency behind the key.
  const TimePoint start =
      start_ + FramesToDuration(static_cast<std::size_t>(at + band_->LatencyFrames()));
  timeline_.NoteTone(start, start + FramesToDuration(static_cast<std::size_t>(frames)), in_play_);
}

bool StreamOutput::FillBlock(std::unique_lock<std::mutex>& l, ElementRing& ring) {
  while (fill_ < kBlockFrames) {
    if (band_->ElementDone()) {
      if (taken_ && answer_at_ < answer_frames_) {
        // An answer may span blocks: with 1000 frames filled, only 24 are keyed now and answer_at_
        // carries the rest over to the next block.
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(kBlockFrames - fill_), answer_frames_ - answer_at_));
        l.unlock();
        KeyAnswer(n);
        l.lock();
        fill_ += n;
        answer_at_ += static_cast<std::int64_t>(n);
        continue;
      }
      if (next_at_ == next_count_) {  // the element in play is keyed whole
        // The slot is freed only here, once the element's last frame is keyed, so the ring does
        // not count as empty while its last element is still in play.
        if (taken_) {
          taken_ = false;
          ring.RetireLocked();
        }
        if (ring.EmptyLocked()) return false;
        TakeLocked(ring);
        // A loop, since one element may pass several changes: with changes at characters 3 and 5,
        // an element of character 6 makes both and the later one stays.
        while (next_snr_change_ < snr_changes_.size() &&
               in_play_.first_char >= snr_changes_[next_snr_change_].first_char) {
          band_->SetSnr(snr_changes_[next_snr_change_++].snr_db);
        }
        if (!begun_) {
          // The stream starts where a block written now still sounds whole.
          begun_ = true;
          start_ = device_.WriteAhead() > DeviceClock::duration::zero() ? device_.EarliestStart()
                                                                        : device_.Now();
          l.unlock();
          band_->BeginLeadIn();
          l.lock();
        }
        continue;
      }
      const Element e = next_elements_[next_at_++];
      // The mark's position in the whole stream: 2048 frames written and 100 in the block give
      // 2148.
      const std::int64_t at = written_ + static_cast<std::int64_t>(fill_);
      l.unlock();
      band_->Begin(e);
      if (IsMark(e)) NoteTone(at, band_->ElementFrames());
      l.lock();
      continue;
    }
    l.unlock();
    // Write may stop short where the element ends; the outer loop then begins the next one in the
    // same block.
    fill_ += band_->Write(std::span<std::int16_t>(mono_).subspan(fill_));
    l.lock();
  }
  return true;
}

void StreamOutput::FillIdle() {
  band_->WriteIdle(std::span<std::int16_t>(mono_).subspan(fill_));
  fill_ = kBlockFrames;
}

bool StreamOutput::WriteBlock() {
  if (fill_ == 0) return true;
  for (std::size_t i = 0; i < fill_; ++i) frames_[2 * i] = frames_[2 * i + 1] = mono_[i];
  timeline_.MoveTo(start_ + FramesToDuration(static_cast<std::size_t>(written_)));
  if (feed_.CommitDue()) feed_.CommitWritten();
  feed_.SleepUntilDue(timeline_.Cursor());
  const std::span<const std::int16_t> samples(frames_.data(), 2 * fill_);
  const bool ok = feed_.DeviceOpen() &&
                  feed_.WriteBuffer(nullptr, samples, timeline_.Cursor(), "StreamWrite ");
  // Counted even when the write failed, so later blocks keep their places on the timeline.
  written_ += static_cast<std::int64_t>(fill_);
  fill_ = 0;
  timeline_.MoveTo(start_ + FramesToDuration(static_cast<std::size_t>(written_)));
  return ok;
}

void StreamOutput::WriteLastFrames(std::unique_lock<std::mutex>& l, ElementRing& ring) {
  // The rest of the block, and the band's tail after it.
  l.unlock();
  band_->BeginTail();
  l.lock();
  // Ends on a failed write, a stop, or the end of the tail; only that last block may be written
  // part full.
  for (bool ok = true; ok && !ring.StopAskedLocked();) {
    l.unlock();
    fill_ += band_->Write(std::span<std::int16_t>(mono_).subspan(fill_));
    const bool done = band_->ElementDone();
    if (fill_ == kBlockFrames || done) ok = WriteBlock();
    l.lock();
    ring.WrittenLocked(timeline_.Cursor());
    if (done) break;
  }
}

void StreamOutput::Run(std::unique_lock<std::mutex>& l, ElementRing& ring) {
  // Written ahead, key up is written when the text comes so slowly that the
  // sound written so far is this close to running out.
  constexpr std::chrono::milliseconds kKeepSounding{150};
  constexpr std::chrono::milliseconds kIdleSlice{5};
  const DeviceClock::duration ahead = device_.WriteAhead();
  while (!ring.StopAskedLocked()) {
    if (feed_.Failed()) {
      // Nothing can sound: let the ring drain.
      DropLocked(ring);
      if (ring.FinishAskedLocked()) ring.FinishedLocked();
      ring.WaitIdle(l);
      continue;
    }
    auto keying_began = std::chrono::steady_clock::now();
    if (!FillBlock(l, ring)) {
      if (ring.FinishAskedLocked()) {
        // A playback in which no element was taken has no lead-in, so it gets no tail either.
        if (begun_) WriteLastFrames(l, ring);
        ring.FinishedLocked();
        return;
      }
      if (ahead == DeviceClock::duration::zero()) {
        // A part-filled block stays in mono_, and keying resumes at fill_ when more text comes.
        ring.WaitIdle(l);  // nothing sounds of its own accord: wait for the text
        continue;
      }
      // Written ahead: wait for more of the text while the sound written lasts.
      if (ring.WaitBriefly(l, kIdleSlice)) continue;
      if (!feed_.Committed()) {
        if (feed_.CommitDue()) {
          l.unlock();
          feed_.CommitWritten();
          l.lock();
        }
        continue;
      }
      // If a block written now could start at 1000 ms, sound keyed up to 1200 ms is enough to keep
      // waiting (1150 < 1200), but sound up to 1140 ms is not, and the block is padded.
      if (device_.EarliestStart() + kKeepSounding < KeyedEnd()) continue;
      // Key up for the rest of the block, so that the sound goes on.
      keying_began = std::chrono::steady_clock::now();
      l.unlock();
      FillIdle();
      l.lock();
    }
    block_times_.Add(std::chrono::steady_clock::now() - keying_began);
    l.unlock();
    WriteBlock();
    l.lock();
    ring.WrittenLocked(timeline_.Cursor());
  }
}

void StreamOutput::DropLocked(ElementRing& ring) {
  // The element in play is still at the ring's front, so it is freed first; otherwise the loop
  // below would take it a second time.
  if (taken_) {
    taken_ = false;
    ring.RetireLocked();
  }
  while (!ring.EmptyLocked()) {
    TakeLocked(ring);
    taken_ = false;
    ring.RetireLocked();
  }
}

}  // namespace vellicord
