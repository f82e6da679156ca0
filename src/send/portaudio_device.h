// The system's default sound output through PortAudio (a callback stream,
// 44,100 frames/s, 16-bit stereo).
//
// The stream runs from Open, playing silence between buffers, until some
// seconds after Close, so that the next Open is instant. Cut drops what was
// written and has not sounded yet (the stream is stopped, losing what it had
// rendered ahead, and started again, silent). Prepared buffers are copied:
// the stream reads them for a lead after the completion the sender waits
// for.
//
// Timing: the device's clock (Now, SleepUntil) is the sound card's: card time
// advances by exactly one second per 44,100 frames played, and runs beside the
// system clock at an offset the callback keeps up to date. Write schedules a
// buffer to start at the frame that sounds at start + a fixed lead (enough for
// the buffer to be queued before the callback renders that frame), and a
// timer thread reports its completion at start + its length, on the same
// clock. So the gaps the sender sleeps on this clock come out frame-exact,
// and the whole rhythm is only shifted by the constant lead.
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

#include "send/audio_device.h"

namespace vellicord {

class PortAudioDevice : public AudioDevice {
 public:
  PortAudioDevice();
  ~PortAudioDevice() override;

  int Open(unsigned device_id, std::function<void()> on_done) override;
  int Prepare(DeviceBuffer& buffer) override;
  int Write(DeviceBuffer& buffer, TimePoint start) override;
  int Unprepare(DeviceBuffer& buffer) override;
  int Close() override;
  void Cut() override;
  std::string ErrorText(int code) const override;
  // Underflows PortAudio reported to the stream callback.
  std::uint64_t Underruns() const override { return shared_.underruns.load(); }
  // The sound card's clock (see the .cpp): card time, not system time.
  TimePoint Now() const override;
  void SleepUntil(TimePoint when) override;

  DeviceClock::duration WriteSlack() const override;
  DeviceClock::duration OutputDelay() const override;
  // The constant delay from a Write's start time to the sound (ms).
  double LeadMs() const { return shared_.lead_s.load(std::memory_order_relaxed) * 1000; }

  // Our own error codes (PortAudio's are negative).
  enum Error : int { kNotOpen = 1, kQueueFull = 2, kNoDevice = 3, kNotPrepared = 4 };

  struct Impl;  // one stream's callback state

  // What the streams' callbacks share with the device's other threads
  // (all atomics; outlives every stream).
  struct Shared {
    std::atomic<double> offset_s{0};         // monotonic time less card time, s
    std::atomic<double> last_callback_s{0};  // monotonic s of the last callback
    std::atomic<std::uint64_t> underruns{0};
    // Set by Open: the constant delay from a Write's start time to the sound.
    std::atomic<double> lead_s{0.03};
    // Set by the callback when it places a playback's first buffer: frames
    // the playback as a whole starts late by; cleared by Open.
    std::atomic<std::int64_t> playback_shift{0};
  };

 private:
  void TimerLoop();
  DeviceClock::duration Offset() const;        // system time less card time
  TimePoint ToSystem(TimePoint card_time) const;
  int OpenStream(unsigned device_id);
  void CloserLoop();

  Shared shared_;
  std::unique_ptr<Impl> impl_;
  void* stream_ = nullptr;  // PaStream*
  double latency_s_ = 0.02;  // the stream's output latency
  std::function<void()> on_done_;

  std::mutex timer_mu_;
  std::condition_variable timer_cv_;
  std::deque<TimePoint> deadlines_;
  bool timer_stop_ = false;
  std::thread timer_;
  struct Lingering {
    void* stream = nullptr;  // PaStream*
    std::unique_ptr<Impl> impl;
    TimePoint close_at{};    // closed then unless Open takes it back
  };
  std::mutex linger_mu_;
  std::condition_variable linger_cv_;
  Lingering linger_;
  bool linger_stop_ = false;
  std::thread closer_;
};

}  // namespace vellicord
