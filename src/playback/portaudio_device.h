// The system's default sound output through PortAudio (a callback stream,
// 44,100 frames/s, 16-bit stereo).
//
// Every playback (Open to Close) has a stream of its own. The sender writes
// its tones ahead (WriteAhead) and starts the stream (Commit) once they reach
// that far, so the first tone sounds as soon as the stream does, and from
// then on the stream's whole buffer holds the tones that follow: the sound
// server has them in hand when this process stalls. Cut stops the stream at once, dropping what was rendered ahead;
// Close has it closed in the background. Prepared buffers are copied: the
// stream reads them until their last frame is rendered.
//
// Timing: the device's clock (Now, SleepUntil) is the sound card's: card time
// advances by exactly one second per 44,100 frames played, and runs beside the
// system clock at an offset the callback keeps up to date. Write schedules a
// buffer to start at the frame that falls on its start time; a playback's
// first buffer falls on the stream's first frame, and the playback as a
// whole is shifted by as much as that moves it (OutputDelay). A timer thread
// reports each buffer's completion at start + its length, on the same clock.
// So the gaps come out frame-exact.
//
// Threads as in AudioDevice; the PortAudio callback takes no lock (it shares
// only atomics and a single-producer single-consumer queue with Write). The
// timer thread that reports completions reads only the shared atomics, never
// the stream state that Open and Close replace. Every Pa_ call in the
// process is serialised by one lock. A stream whose callback stops running
// gets no further completions, so the sender notices a dead output.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/audio_device.h"

namespace vellicord {

class PortAudioDevice : public AudioDevice {
 public:
  PortAudioDevice();
  ~PortAudioDevice() override;

  int Open(unsigned device_id, std::function<void()> on_done) override;
  int Prepare(DeviceBuffer& buffer) override;
  int Write(DeviceBuffer& buffer, TimePoint start) override;
  int WriteFrames(std::span<const std::int16_t> samples, TimePoint start) override;
  int Unprepare(DeviceBuffer& buffer) override;
  int Close() override;
  void Cut() override;
  std::string ErrorText(int code) const override;
  // Underflows PortAudio reported to the stream callback.
  std::uint64_t Underruns() const override { return shared_.underruns.load(); }
  // How long the stream callback took, since the device was made.
  WorkTimes CallbackTimes() const { return shared_.callback_times.Times(); }
  // The sound card's clock (see the .cpp): card time, not system time.
  TimePoint Now() const override;
  void SleepUntil(TimePoint when) override;

  void Commit() override;
  std::optional<DeviceClock::duration> OutputDelay() const override;
  DeviceClock::duration WriteAhead() const override;
  TimePoint EarliestStart() const override;

  // Our own error codes (PortAudio's are negative).
  enum Error : int { kNotOpen = 1, kQueueFull = 2, kNoDevice = 3, kNotPrepared = 4, kTooLong = 5 };

  struct Impl;  // one stream's callback state

  // What the streams' callbacks share with the device's other threads
  // (all atomics; outlives every stream).
  struct Shared {
    std::atomic<double> offset_s{0};         // monotonic time less card time, s
    std::atomic<double> last_callback_s{0};  // monotonic s of the last callback
    std::atomic<std::uint64_t> underruns{0};
    // Set by the callback when it places a playback's first buffer: frames
    // the playback as a whole starts late by; -1 from Open until then.
    std::atomic<std::int64_t> playback_shift{-1};
    // Written by the callback: a buffer starting before this start time (s,
    // the sender's clock) would no longer sound whole and on time.
    std::atomic<double> render_end_s{0};
    WorkTimer callback_times;  // of the stream callback, since the device was made
  };

 private:
  void TimerLoop();
  // Queues frames of data (copied into the stream's store when copy) to
  // start at start.
  int Schedule(const std::int16_t* data, std::size_t frames, TimePoint start, bool copy);
  DeviceClock::duration Offset() const;        // system time less card time
  TimePoint ToSystem(TimePoint card_time) const;
  int OpenStream(unsigned device_id);
  void CloserLoop();

  Shared shared_;
  std::unique_ptr<Impl> impl_;
  void* stream_ = nullptr;  // PaStream*
  // How far ahead of the speaker the callback renders (s); set by Open.
  std::atomic<double> render_ahead_s_{0.35};
  std::atomic<bool> started_{false};  // the stream of this playback runs
  std::atomic<int> start_error_{0};    // what Pa_StartStream returned
  std::function<void()> on_done_;
  void StartLocked();

  std::mutex timer_mu_;
  std::condition_variable timer_cv_;
  std::deque<TimePoint> deadlines_;
  bool cut_ = false;           // since Cut, writes are dropped
  std::size_t flushed_ = 0;    // dropped buffers still to complete
  bool timer_stop_ = false;
  std::thread timer_;
  struct Closing {
    void* stream = nullptr;  // PaStream*
    std::unique_ptr<Impl> impl;
    TimePoint close_at{};  // system time
  };
  std::mutex closer_mu_;
  std::condition_variable closer_cv_;
  std::deque<Closing> closing_;
  bool closer_stop_ = false;
  std::thread closer_;
};

}  // namespace vellicord
