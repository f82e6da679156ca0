// The live sender's timeline: where each element of a playback lies on the
// device's clock, whichever output sounds it. The worker moves its cursor
// element by element (the end of the last element placed); each tone placed
// is noted in the sounding log (what sounds when, for the window's mark of
// the sounding character) and told to the key line's follower, if there is
// one, which keys the line as the tone sounds.
//
// The outputs that sound the elements: the two prepared buffers
// (BufferOutput), or one continuous sound under band conditions
// (StreamOutput), which is also where other sources of sound join the band.
//
// Threads: the sender's worker only, except Reset (OpenDevice, while the
// worker is idle) and the log, which any thread may ask.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "model/spoken_answers.h"
#include "playback/audio_device.h"
#include "playback/key_line.h"
#include "playback/sounding_log.h"

namespace vellicord {

// A gap's length on the timeline: truncated to whole milliseconds.
inline std::chrono::milliseconds TruncatedMs(double ms) {
  return std::chrono::milliseconds(ms > 0 ? static_cast<long long>(ms) : 0);
}

// Element codes of the ring. A spoken answer (kAnswer) comes from the
// sender's own text only; a half space (half a character space) is never
// queued by SendChar: a caller that keys a logger's text puts it there.
enum ElementCode : std::int8_t {
  kDot = 1, kDush = 2, kCharSpace = 3, kWordSpace = 4, kAnswer = 5, kHalfSpace = 6
};

// An element of the ring and the span of text of the token it belongs to
// (first_char < 0: an element of no token, as PutElement queues).
struct QueuedElement {
  std::int8_t code = 0;
  std::int64_t first_char = -1;
  std::int64_t end_char = -1;
  std::shared_ptr<const AnswerSound> answer;  // kAnswer only
};

class ElementTimeline {
 public:
  // A new playback: the timeline starts afresh at its first element, and
  // its tones go to key_line (if any), which has been reset for it.
  void Reset(KeyLineFollower* key_line);

  TimePoint Cursor() const { return cursor_; }
  void MoveTo(TimePoint at) { cursor_ = at; }
  void Advance(DeviceClock::duration by) { cursor_ += by; }
  // Whether the next element starts the timeline afresh (the first of a
  // playback, or the first after the ring ran dry); Placed clears it.
  bool Resync() const { return resync_; }
  void Placed() { resync_ = false; }
  void RanDry() { resync_ = true; }
  // Whether the last element placed was a dot or a dash: a mark space
  // comes before the next one.
  bool PrevMark() const { return prev_mark_; }
  void SetPrevMark(bool mark) { prev_mark_ = mark; }

  // Notes a tone of element [start, end) on the device's clock (before the
  // output delay), before it is written, so that the note is there before
  // the tone can sound.
  void NoteTone(TimePoint start, TimePoint end, const QueuedElement& element);

  const SoundingLog& Log() const { return sounding_; }

 private:
  TimePoint cursor_{};  // nominal end of the last element placed
  bool resync_ = true;
  bool prev_mark_ = false;
  SoundingToken token_;  // the token of the last tone noted
  SoundingLog sounding_;
  KeyLineFollower* key_line_ = nullptr;
};

}  // namespace vellicord
