// The sender's output under band conditions: one continuous sound. The
// worker keys the ring's elements on the band's running clock into blocks
// of kBlockFrames, each written at its place on the timeline, so the gaps
// sound too (noise, other stations); a mixed band of several keyed sources
// joins here, as the band's other stations do. The same text, keying,
// conditions and seed give the same samples as a render: the stream begins
// with the band's lead-in and ends with its tail. A spoken answer is the
// band's sound with the voice added, its delay after the code's sound.
//
// Threads: made by OpenDevice (on its caller's thread) before the device
// counts as open; from then on Run is the worker's. Keying allocates
// nothing.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "conditions/band_keying.h"
#include "model/keyer.h"
#include "model/spoken_answers.h"
#include "playback/audio_device.h"
#include "playback/device_feed.h"
#include "playback/element_timeline.h"

namespace vellicord {

// The sender's ring and worker as an output that plays a whole playback
// sees them. Every call needs QueueLock; the waits take it as l.
class ElementRing {
 public:
  virtual bool EmptyLocked() const = 0;
  virtual QueuedElement FrontLocked() const = 0;
  // Frees the front slot: the element has been keyed whole.
  virtual void RetireLocked() = 0;
  // The playback ends now (the device is closing, or the sender goes).
  virtual bool StopAskedLocked() const = 0;
  // A Drain asks for the last frames; FinishedLocked says they are written.
  virtual bool FinishAskedLocked() const = 0;
  virtual void FinishedLocked() = 0;
  // The sound is written up to `end` on the timeline.
  virtual void WrittenLocked(TimePoint end) = 0;
  // Waits with nothing in play for an element, the finish or the stop.
  virtual void WaitIdle(std::unique_lock<std::mutex>& l) = 0;
  // The same, for at most `at_most`; false when nothing came.
  virtual bool WaitBriefly(std::unique_lock<std::mutex>& l, std::chrono::milliseconds at_most) = 0;

 protected:
  ~ElementRing() = default;
};

class StreamOutput {
 public:
  static constexpr std::size_t kBlockFrames = 1024;

  // snr_changes (by first_char, rising) move the noise within the playback,
  // each at the first element of the character it names.
  StreamOutput(AudioDevice& device, DeviceFeed& feed, ElementTimeline& timeline,
               WorkTimer& block_times, std::unique_ptr<BandKeying> band,
               std::vector<SnrChange> snr_changes);

  // Plays the ring's elements as one continuous sound until the playback
  // stops, or a finish has been asked and the tail written. Called and
  // returns with QueueLock held (l), which it lets go while it keys and
  // writes.
  void Run(std::unique_lock<std::mutex>& l, ElementRing& ring);

 private:
  // Keys the ring's elements into the block until it is full (true) or the
  // ring is empty (false).
  bool FillBlock(std::unique_lock<std::mutex>& l, ElementRing& ring);
  // Keys up for the rest of the block, so that the sound goes on.
  void FillIdle();
  // Writes the block as far as it is filled; false when it cannot sound.
  bool WriteBlock();
  // After the last element: the rest of the block and the band's tail.
  void WriteLastFrames(std::unique_lock<std::mutex>& l, ElementRing& ring);
  // Frees every element without keying it (QueueLock held).
  void DropLocked(ElementRing& ring);
  // Where the sound written so far, and the block being keyed, end.
  TimePoint KeyedEnd() const;

  // Takes the ring's front element as the one in play (QueueLock held).
  void TakeLocked(ElementRing& ring);
  // Keys n frames of the answer in play into the block at fill_.
  void KeyAnswer(std::size_t n);
  // Notes a mark keyed from frame `at` of the stream, frames long.
  void NoteTone(std::int64_t at, std::int64_t frames);

  AudioDevice& device_;
  DeviceFeed& feed_;
  ElementTimeline& timeline_;
  WorkTimer& block_times_;
  std::unique_ptr<BandKeying> band_;
  std::vector<SnrChange> snr_changes_;
  std::size_t next_snr_change_ = 0;    // the first not yet made
  std::vector<std::int16_t> mono_;     // the block being keyed
  std::vector<std::int16_t> frames_;   // the same, left and right
  std::size_t fill_ = 0;               // frames keyed into the block
  std::int64_t written_ = 0;           // frames of the stream before the block
  TimePoint start_{};                  // where the stream's first frame sounds
  bool begun_ = false;
  QueuedElement in_play_;              // taken from the ring, not yet freed
  bool taken_ = false;
  std::array<Element, 2> next_elements_{};  // its elements not yet begun
  int next_count_ = 0, next_at_ = 0;
  // An answer in play: its frames (the band under the delay and under the
  // voice, which comes the stage's latency late, as the code's sound does)
  // and how many of them are keyed.
  std::int64_t answer_frames_ = 0, answer_at_ = 0, answer_lead_ = 0;
};

}  // namespace vellicord
