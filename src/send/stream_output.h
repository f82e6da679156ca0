// The sender's output under band conditions: one continuous sound. The
// worker keys the ring's elements on the band's running clock into blocks
// of kBlockFrames, each written at its place on the timeline, so the gaps
// sound too (noise, other stations); a mixed band of several keyed sources
// joins here, as the band's other stations do. The same text, keying,
// conditions and seed give the same samples as a render: the stream begins
// with the band's lead-in and ends with its tail.
//
// Threads: made by OpenDevice (on its caller's thread) before the device
// counts as open; from then on the worker's alone. Keying allocates
// nothing. The calls that take the ring's elements need QueueLock, held by
// the lock given, which they let go while they key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "conditions/band_keying.h"
#include "model/keyer.h"
#include "send/audio_device.h"
#include "send/device_feed.h"
#include "send/element_timeline.h"

namespace vellicord {

// The sender's ring as an output takes its elements from it (QueueLock held).
class ElementRing {
 public:
  virtual bool EmptyLocked() const = 0;
  virtual QueuedElement FrontLocked() const = 0;
  // Frees the front slot: the element has been keyed whole.
  virtual void RetireLocked() = 0;

 protected:
  ~ElementRing() = default;
};

class StreamOutput {
 public:
  static constexpr std::size_t kBlockFrames = 1024;

  // snr_changes (by first_char, rising) move the noise within the playback,
  // each at the first element of the character it names.
  StreamOutput(AudioDevice& device, DeviceFeed& feed, ElementTimeline& timeline,
               std::unique_ptr<BandKeying> band, std::vector<SnrChange> snr_changes);

  // Keys the ring's elements into the block until it is full (true) or the
  // ring is empty (false).
  bool FillBlock(std::unique_lock<std::mutex>& l, ElementRing& ring);
  // Keys up for the rest of the block, so that the sound goes on.
  void FillIdle();
  // Writes the block as far as it is filled; false when it cannot sound.
  bool WriteBlock();
  // After the last element: the band's tail. Keys the next piece of it and
  // writes the block when full or at the end; done once the tail is whole.
  void BeginTail();
  bool WriteTail(bool& done);
  // Frees every element without keying it (QueueLock held).
  void DropLocked(ElementRing& ring);

  // Whether the stream has begun (its first element taken).
  bool Begun() const { return begun_; }
  // Where the sound written so far, and the block being keyed, end.
  TimePoint KeyedEnd() const;

 private:
  // Takes the ring's front element as the one in play (QueueLock held).
  void TakeLocked(ElementRing& ring);
  // Notes a mark keyed from frame `at` of the stream, frames long.
  void NoteTone(std::int64_t at, std::int64_t frames);

  AudioDevice& device_;
  DeviceFeed& feed_;
  ElementTimeline& timeline_;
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
};

}  // namespace vellicord
