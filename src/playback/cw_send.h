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
// The worker places each element on one timeline on the device's clock
// (ElementTimeline: what the sounding log records, and what a key line
// follows as it sounds) and hands it to the playback's output: the two
// prepared buffers (BufferOutput), or the continuous sound under band
// conditions (StreamOutput). Both write through one DeviceFeed, which
// counts the completions and tells the device when it may begin to sound.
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
//   thread ends the Drain as above (Drain then answers wrong state). Once
//   CloseDevice has begun, SendChar answers wrong state. With a key line,
//   both return once the key is up after the last tone that sounds.
// - FreeCount, DeviceOpen, Underruns, DeviceNow, SoundingAt, SoundingNow,
//   NextSoundingAfter, LastToneEnd, StopPoint: any thread. The sounding
//   questions take only the sounding log's short lock (see sounding_log.h), never QueueLock.
//   The worker notes each tone there before it writes it.
// - The keying values are the ones OpenDevice was given; they hold until the
//   next OpenDevice, which cannot run before the playback has closed.
// - SetKeyLine, SetAnswers: while the device is closed, the thread that
//   opens it.
// - PutAnswer: the thread that calls SendChar.
// - EndText: the thread that calls SendChar, after its last character. The
//   voice is called on that thread, in SendChar and EndText.
// - The worker: Execute and the outputs. The device's completion
//   function runs on the device's thread and takes only a lock of its own.
//
// Band conditions: under conditions that are not plain, OpenDevice (on its
// caller's thread) makes a StreamOutput, and the playback is one continuous
// sound (see stream_output.h); Drain has its tail written after the last
// element. Where the ring runs dry on a device that writes ahead, key up is
// written before the output would run out, so the sound does not break.
// The worker's keying allocates nothing and takes no lock but QueueLock
// between elements, as above. Conditions out of range
// are reported ("Conditions " and the reason) and the playback is plain.
//
// Spoken answers (SetAnswers): as SendChar keys the gap that ends a unit
// (spoken_answers.h), it has the voice say the unit and queues the answer
// in its place, before that gap; EndText queues the last one. The worker
// plays it after the code's last tone: its delay, then the voice, and the
// next element waits for the voice's end (under conditions the band sounds
// on beneath it). An answer is no tone: the sounding log and the key line
// pass it by. Without answers the ring holds what it always held.
//
// Results (SendResult): done, busy (offer again later), wrong state.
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
#include "model/spoken_answers.h"
#include "playback/audio_device.h"
#include "playback/buffer_output.h"
#include "playback/device_feed.h"
#include "playback/element_timeline.h"
#include "playback/key_line.h"
#include "playback/send_result.h"
#include "playback/sounding_log.h"
#include "playback/stream_output.h"

namespace vellicord {

inline constexpr int kRingSize = 20;

class TCWSend : private ElementRing {
 public:
  using ErrorReporter = vellicord::ErrorReporter;

  // How long past a tone's end the sender waits for its completion before it
  // takes the sound output for dead.
  static constexpr std::chrono::milliseconds kDeadOutput = DeviceFeed::kDeadOutput;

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
  // (see above). Wrong state when the device is already open (nothing
  // changes then). snr_changes (by first_char, rising) move the noise
  // within the playback, each at the first element of the character it
  // names.
  SendResult OpenDevice(unsigned device_id, const KeyingCopy& keying,
                        const BandConditions& conditions = {},
                        std::vector<SnrChange> snr_changes = {});

  // Frames of one block of the continuous sound under conditions.
  static constexpr std::size_t kStreamBlockFrames = StreamOutput::kBlockFrames;
  SendResult CloseDevice();
  SendResult SendChar(std::string_view character);
  SendResult PutElement(std::int8_t code);
  SendResult Drain();

  // The key line that follows the tones as they sound from the next
  // playback on (nullptr: none). It is told by a thread of its own, which
  // lives as long as the sender has it, and must outlive that. Wrong state
  // while the device is open.
  SendResult SetKeyLine(KeyLine* line);

  // Spoken answers from the next playback on, said by voice (null, or
  // answers off: none), which must outlive the sender's use of it. Wrong
  // state while the device is open.
  SendResult SetAnswers(AnswerVoice* voice, const SpokenAnswers& answers);
  // Queues a voice of its own (a result spoken, not an answer to a code):
  // played in turn, its delay first. The queueing thread; wrong state when
  // the device is not open.
  SendResult PutAnswer(std::shared_ptr<const AnswerSound> answer);
  // The whole text has been offered: the answer of its last unit is queued
  // (a TextFeeder calls it once the text is handed over). Wrong state when
  // the device is not open.
  SendResult EndText();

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
  const DeviceBuffer& DotBuffer() const { return buffers_.Dot(); }
  const DeviceBuffer& DushBuffer() const { return buffers_.Dush(); }

 private:
  using Slot = QueuedElement;
  void Execute();
  void Enqueue(const Slot& slot);
  SendResult Close(bool whole_timeline);
  void StoreLocked(const Slot& slot);  // needs queue_lock_ and a free slot

  // The ring and the worker as the stream sees them (QueueLock held).
  bool EmptyLocked() const override;
  QueuedElement FrontLocked() const override;
  void RetireLocked() override;
  bool StopAskedLocked() const override;
  bool FinishAskedLocked() const override;
  void FinishedLocked() override;
  void WrittenLocked(TimePoint end) override;
  void WaitIdle(std::unique_lock<std::mutex>& l) override;
  bool WaitBriefly(std::unique_lock<std::mutex>& l, std::chrono::milliseconds at_most) override;
  bool MoreToDoLocked() const;

  const CodeTable& table_;
  std::unique_ptr<AudioDevice> device_;
  ErrorReporter report_;
  std::atomic<bool> device_open_{false};

  // One device operation at a time: OpenDevice, CloseDevice (also Drain's).
  std::mutex device_mu_;
  // The playback's keying: written by OpenDevice before the device counts as
  // open, read by the worker and by CloseDevice while it is open.
  KeyingCopy keying_;

  // SendChar's tokens and gap rule (the queueing thread; reset by OpenDevice).
  Keyer keyer_;
  // The answers (set while closed) and where a unit ends (the queueing
  // thread; reset by OpenDevice).
  AnswerVoice* voice_ = nullptr;
  SpokenAnswers answers_;
  bool answering_ = false;  // the playback's
  AnswerCutter cutter_;
  // Queues the answer said, if any (the queueing thread).
  void QueueAnswer(const std::optional<std::string>& said);

  // The worker's (reset by OpenDevice while the worker is idle).
  ElementTimeline timeline_;
  DeviceFeed feed_;
  WorkTimer block_times_;  // of the stream's blocks
  BufferOutput buffers_;
  std::unique_ptr<StreamOutput> stream_;  // under conditions, made by OpenDevice

  // The key line's follower (SetKeyLine); it goes before the device it
  // waits on.
  std::unique_ptr<KeyLineFollower> key_line_;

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
  bool finish_stream_ = false;    // Drain asks for the last frames
  bool stream_finished_ = false;  // the worker has written them
  bool terminate_ = false;

  std::thread worker_;
};

}  // namespace vellicord
