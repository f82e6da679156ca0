// TCWSend: keys text live through a sound device.
//
// The controlling thread (the window's, or the command line's) opens the
// device with the playback's keying (OpenDevice synthesises one dot and one
// dash buffer), offers the text one character at a time (a TextFeeder does
// it; SendChar queues element codes in a 20-slot ring), and ends with Drain
// or CloseDevice. A worker thread plays the ring:
// a dot or dash by writing its buffer to the device and waiting for the
// completion, a gap by sleeping on the device's clock until the gap's end.
// An element stays in its slot until it has been played, so the ring's free
// count says how far the sound lags behind what was queued.
//
// A device that keeps a reserve of sound in the sound server (WriteAhead)
// gets each tone that far ahead of its start instead: the worker sleeps
// only until an element's start less the reserve and does not wait for
// completions, so an element's slot is free once it has been written. The
// playback's first buffers are committed (the device starts its output)
// once the worker has written as far as it can, or kGather after the first
// if the text comes more slowly; the rhythm is the same either way.
//
// Threads and blocking:
// - SendChar, PutElement: one thread at a time (the window's), never
//   overlapping OpenDevice. They never wait for the sound: they take only
//   QueueLock, which the worker holds just long enough to take an element or
//   to retire one, never while an element plays. An element that finds the
//   ring at its ceiling (18 occupied) is kept in order behind it and moves
//   into the ring as the worker retires elements.
// - OpenDevice, CloseDevice, Drain: any thread, one device operation at a
//   time (a second one waits until the first has finished). CloseDevice
//   waits until the tone that sounds at the moment it was called has ended
//   by the device's clock (its output delay included; between tones it does
//   not wait), has the device drop whatever was written beyond it (Cut),
//   then waits until the worker has finished its element; Drain waits until
//   the whole ring has been played and has sounded. A window therefore calls
//   them from a helper thread. A CloseDevice during a Drain on another
//   thread ends the Drain as above (Drain then returns 2). Once CloseDevice
//   has begun, SendChar returns 2.
// - FreeCount, DeviceOpen, Underruns, DeviceNow, SoundingAt, SoundingNow,
//   NextSoundingAfter, LastToneEnd, StopPoint: any thread. The sounding questions take
//   only the sounding log's short lock (see sounding_log.h), never QueueLock.
//   The worker notes each tone there before it writes it.
// - The keying values are the ones OpenDevice was given; they hold until the
//   next OpenDevice, which cannot run before the playback has closed.
// - The worker: Execute, Play, WriteBuffer. The device's completion function
//   runs on the device's thread and takes only a lock of its own.
//
// Band conditions: under conditions that are not plain, OpenDevice (on its
// caller's thread) makes a BandKeying, and the playback is one continuous
// sound: the worker keys the ring's elements on the renderer's running
// clock into blocks of kStreamBlockFrames, each written with WriteFrames
// at its place on the timeline, so the gaps sound too (noise, other
// stations). The same text, keying, conditions and seed give the same
// samples as a render: the stream begins with the band's lead-in, and
// Drain writes its tail after the last element (BandKeying). Where the
// ring runs dry on a device that writes ahead, key up is written before
// the output would run out, so the sound does not break. The worker's keying allocates nothing and takes no
// lock but QueueLock between elements, as above. Conditions out of range
// are reported ("Conditions " and the reason) and the playback is plain.
//
// Integer results: 0 done, 1 busy (offer again later), 2 wrong state.
//
// Device failures are reported as a label ("Open ", "DotWrite ", ...)
// followed by the device's error text, to the reporter given at
// construction. It runs on the thread of the call that failed (OpenDevice's
// or CloseDevice's caller, or the worker for a write), never while the
// sender holds a lock; it must not block (post the message elsewhere) and
// must not call OpenDevice, CloseDevice or Drain. A sound output that stops
// reporting completions is noticed within a second of the tone's end (when
// writing ahead: at the next write after that) and reported once
// ("DotWrite " or "DushWrite " and the reason); the rest of the playback then
// drains silently.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "conditions/band_conditions.h"
#include "conditions/band_keying.h"
#include "model/code_table.h"
#include "model/keyer.h"
#include "model/keying.h"
#include "send/audio_device.h"
#include "send/sounding_log.h"

namespace vellicord {

// Element codes of the ring.
enum ElementCode : std::int8_t { kDot = 1, kDush = 2, kCharSpace = 3, kWordSpace = 4 };
inline constexpr int kRingSize = 20;

// Number of frames of a tone buffer of length_ms: length × 44100 × 0.001 in
// extended precision, truncated.
std::size_t BufferFrames(double length_ms);

// Fills frames (interleaved stereo, frames × 2 samples) with a keyed tone of
// nominal length length_ms starting at phase 0 and time 0.
void SynthesizeTone(const KeyingCopy& keying, double length_ms, std::int16_t* samples,
                    std::size_t frames);

class TCWSend {
 public:
  using ErrorReporter = std::function<void(const std::string&)>;

  // How long past a tone's end the sender waits for its completion before it
  // takes the sound output for dead.
  static constexpr std::chrono::milliseconds kDeadOutput{1000};

  // With start_suspended the worker does not run until Start.
  TCWSend(const CodeTable& table, std::unique_ptr<AudioDevice> device, ErrorReporter report,
          bool start_suspended = false);
  void Start();
  // Stops the worker after the element in play, closes the device if open,
  // and destroys the device before anything it could still call into.
  ~TCWSend();
  TCWSend(const TCWSend&) = delete;
  TCWSend& operator=(const TCWSend&) = delete;

  // Opens the device and prepares the playback's two tone buffers from
  // keying, whose lengths also time the gaps until the next open; under
  // conditions that are not plain, prepares the continuous sound instead
  // (see above). 2 when the device is already open (nothing changes then).
  // snr_changes (by first_char, rising) move the noise within the
  // playback, each at the first element of the character it names.
  int OpenDevice(unsigned device_id, const KeyingCopy& keying,
                 const BandConditions& conditions = {}, std::vector<SnrChange> snr_changes = {});

  // Frames of one block of the continuous sound under conditions.
  static constexpr std::size_t kStreamBlockFrames = 1024;
  int CloseDevice();
  int SendChar(std::string_view character);
  int PutElement(std::int8_t code);
  int Drain();

  // Free slots of the ring (20 when empty). May be stale by the time it is
  // used, but only in the caller's favour while it is the one queueing.
  int FreeCount() const;
  bool DeviceOpen() const { return device_open_.load(std::memory_order_acquire); }
  // Times the sound output ran dry since the last OpenDevice (the machine
  // was too busy to feed it).
  std::uint64_t Underruns() const;

  // Which token of the text sounds: the last one whose first tone had begun
  // to sound by card_time (the device's clock, output delay included), with
  // its span counted in characters from the start of the playback (the
  // characters offered since OpenDevice). Empty before the first tone; after
  // the playback, the last token played. Characters that key no tone (a
  // blank, a character the table lacks) are never the sounding token; they
  // count as sounded once the next token's tone begins.
  std::optional<SoundingToken> SoundingAt(TimePoint card_time) const;
  std::optional<SoundingToken> SoundingNow() const { return SoundingAt(DeviceNow()); }
  // The first token that begins to sound after card_time, once the worker
  // has written its first tone (it does so ahead of the sound).
  std::optional<SoundingToken> NextSoundingAfter(TimePoint card_time) const;
  // When the last tone written so far ends sounding, by the device's clock
  // (output delay included): once a playback has been drained, the end of
  // its last tone. Empty before the first tone, or while the playback has
  // not begun to sound (the delay is not known yet).
  std::optional<TimePoint> LastToneEnd() const;
  // The device's clock, the one SoundingAt is asked by.
  TimePoint DeviceNow() const { return device_->Now(); }
  // Where a Stop asked at card_time ends the sound: the end of the tone
  // sounding then, or card_time itself between tones (a gap ends at once:
  // nothing of it can be heard).
  TimePoint StopPoint(TimePoint card_time) const;

  // Under conditions: how long the worker took to key each block (without
  // its waits), since the last OpenDevice. Any thread.
  WorkTimes BlockTimes() const { return block_times_.Times(); }

  // The two buffers of the current (or last) open; for inspection.
  const DeviceBuffer& DotBuffer() const { return dot_header_; }
  const DeviceBuffer& DushBuffer() const { return dush_header_; }

 private:
  using Messages = std::vector<std::string>;
  // A ring slot: an element and the span of text of the token it belongs to
  // (first_char < 0: an element of no token, as PutElement queues).
  struct Slot {
    std::int8_t code = 0;
    std::int64_t first_char = -1;
    std::int64_t end_char = -1;
  };
  void Execute();
  void Play(const Slot& slot);
  void Enqueue(const Slot& slot);
  int Close(bool whole_timeline);
  // Writes header, or else samples, at cursor_.
  bool WriteBuffer(DeviceBuffer* header, std::span<const std::int16_t> samples, const char* label);
  // The worker under conditions: one playback's continuous sound, until the
  // device closes or a Drain has had the stream finished. Called and
  // returns with QueueLock held.
  void Stream(std::unique_lock<std::mutex>& l);
  // Keys the ring's elements into the block until it is full or the ring
  // is empty (then false). Needs QueueLock, which it lets go while it keys.
  bool FillBlock(std::unique_lock<std::mutex>& l);
  // Takes the next slot of the ring as the one in play (needs QueueLock).
  void TakeSlotLocked();
  // Frees the slot in play (needs QueueLock).
  void RetireLocked();
  // Notes a mark keyed from frame at of the stream, frames long.
  void NoteTone(std::int64_t at, std::int64_t frames);
  // Writes the block as far as it is filled; false when it cannot sound.
  bool WriteBlock();
  // After the last element: the rest of the block and the band's tail.
  // Needs QueueLock, which it lets go while it keys and writes.
  void WriteLastFrames(std::unique_lock<std::mutex>& l);
  // Frees every slot without playing it (needs QueueLock).
  void DropRingLocked();
  // Written ahead: notes the real time by which the buffer just written must
  // have completed, and whether the oldest outstanding one is past its own.
  bool CheckOutputAlive(TimePoint deadline, const char* label);
  TimePoint CompletionDeadline(std::size_t frames) const;
  void SleepUntilDue(TimePoint start, DeviceClock::duration ahead);
  void CommitWritten();
  void OnCompletion(std::uint64_t generation);
  void Collect(Messages& out, const char* label, int code) const;
  void Deliver(const Messages& messages) const;
  void StoreLocked(const Slot& slot);  // needs queue_lock_ and a free slot

  const CodeTable& table_;
  std::unique_ptr<AudioDevice> device_;
  ErrorReporter report_;

  // One device operation at a time: OpenDevice, CloseDevice (also Drain's).
  std::mutex device_mu_;
  // The playback's keying: written by OpenDevice before the device counts as
  // open, read by the worker and by CloseDevice while it is open.
  KeyingCopy keying_;

  // SendChar's tokens and gap rule (the queueing thread; reset by OpenDevice).
  Keyer keyer_;

  // Worker state (reset by OpenDevice while the worker is idle).
  bool PrevMark = false;
  TimePoint cursor_{};  // nominal end of the last element played
  bool resync_ = true;  // the next element starts the timeline afresh
  SoundingToken token_;  // the token of the last tone written
  // Written ahead: whether the device has been told to start sounding, and
  // until when the first buffers wait for more before it is.
  bool committed_ = false;
  std::optional<std::chrono::steady_clock::time_point> commit_by_;

  SoundingLog sounding_;  // filled by the worker, reset by OpenDevice

  std::vector<std::int16_t> block_;  // both buffers, dot first

  // Under conditions (made by OpenDevice; the worker's while open).
  std::unique_ptr<BandKeying> band_;
  std::vector<SnrChange> snr_changes_;  // of this playback
  std::size_t next_snr_change_ = 0;     // the first not yet made
  std::vector<std::int16_t> stream_mono_;    // the block being keyed
  std::vector<std::int16_t> stream_frames_;  // the same, left and right
  std::size_t stream_fill_ = 0;               // frames keyed into the block
  std::int64_t stream_written_ = 0;           // frames of the stream before the block
  TimePoint stream_start_{};                  // where the stream's first frame sounds
  bool stream_begun_ = false;
  Slot slot_in_play_;                         // taken from the ring, not yet freed
  bool slot_taken_ = false;
  std::array<Element, 2> next_elements_{};    // its elements not yet begun
  int next_count_ = 0, next_at_ = 0;
  WorkTimer block_times_;
  bool finish_stream_ = false;    // QueueLock: Drain asks for the last frames
  bool stream_finished_ = false;  // QueueLock: the worker has written them
  DeviceBuffer dot_header_, dush_header_;
  std::atomic<bool> device_failed_{false};  // nothing can sound: play nothing
  std::atomic<std::uint64_t> underruns_at_open_{0};

  // QueueLock and what it guards: the ring's slots, the advance of either
  // index, the elements waiting for room, whether an element is in play,
  // and the changes of DeviceOpen. The indices are atomic so that the free
  // count can be read without it.
  mutable std::mutex queue_lock_;
  std::condition_variable work_cv_;  // the worker: work, or terminate
  std::condition_variable idle_cv_;  // an element retired, or the device closed
  std::array<Slot, kRingSize> ring_{};
  std::atomic<int> write_index_{0};
  std::atomic<int> read_index_{0};
  std::deque<Slot> waiting_;  // behind a full ring, in order
  bool playing_ = false;
  TimePoint timeline_end_{};  // the worker's cursor when it last retired an element
  std::atomic<bool> device_open_{false};
  bool terminate_ = false;

  // Completions of the current open, counted: none is lost, and one that
  // belongs to an earlier open (a device completing late) is ignored.
  std::mutex completion_mu_;
  std::condition_variable completion_cv_;
  std::uint64_t generation_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t completed_ = 0;
  // Written ahead: for each buffer outstanding, the real time by which its
  // completion is due at the latest.
  std::deque<TimePoint> completion_deadlines_;

  std::thread worker_;
};

}  // namespace vellicord
