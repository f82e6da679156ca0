// The narrow sound output interface the live sender plays through: one
// output of 44,100 frames/s, 16-bit stereo; buffers are prepared once,
// written any number of times (each write plays the buffer once and returns
// at once), and the end of each written buffer is reported asynchronously.
//
// Threads: Open, Prepare, Unprepare and Close are called one at a time (from
// whichever thread opens or closes the sender's device) while no Write is in
// progress; Write and WriteFrames from the sender's worker thread; the
// completion function runs on a thread of the device's choosing, may run
// late (even after Close, until the device is destroyed) and must take no
// lock that a caller of Write may hold. ErrorText, Now, SleepUntil, WaitUntil, Underruns, WriteSlack,
// OutputDelay, WriteAhead and EarliestStart may be called from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/tone.h"

namespace vellicord {

using DeviceClock = std::chrono::steady_clock;
using TimePoint = DeviceClock::time_point;

// A time in seconds as a clock duration.
inline DeviceClock::duration SecondsToDuration(double seconds) {
  return std::chrono::duration_cast<DeviceClock::duration>(std::chrono::duration<double>(seconds));
}

// Duration of a number of frames at 44,100 frames/s.
inline DeviceClock::duration FramesToDuration(std::size_t frames) {
  return SecondsToDuration(static_cast<double>(frames) / kFrameRate);
}

// How long a piece of work done over and over took: the number of times,
// and the mean and longest time, µs.
struct WorkTimes {
  std::uint64_t count = 0;
  double mean_us = 0;
  double max_us = 0;
};

// Keeps WorkTimes from one thread, readable from any (relaxed atomics).
class WorkTimer {
 public:
  void Add(std::chrono::nanoseconds took) {
    const auto ns = static_cast<std::uint64_t>(took.count() > 0 ? took.count() : 0);
    count_.fetch_add(1, std::memory_order_relaxed);
    total_ns_.fetch_add(ns, std::memory_order_relaxed);
    if (ns > max_ns_.load(std::memory_order_relaxed)) max_ns_.store(ns, std::memory_order_relaxed);
  }
  WorkTimes Times() const {
    WorkTimes t;
    t.count = count_.load(std::memory_order_relaxed);
    if (t.count > 0) t.mean_us = static_cast<double>(total_ns_.load(std::memory_order_relaxed)) / 1000 / static_cast<double>(t.count);
    t.max_us = static_cast<double>(max_ns_.load(std::memory_order_relaxed)) / 1000;
    return t;
  }
  void Reset() {
    count_.store(0, std::memory_order_relaxed);
    total_ns_.store(0, std::memory_order_relaxed);
    max_ns_.store(0, std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint64_t> count_{0}, total_ns_{0}, max_ns_{0};
};

// The most frames one WriteFrames call takes.
inline constexpr std::size_t kMaxWriteFrames = 2048;

// A buffer the device plays: interleaved left/right samples.
struct DeviceBuffer {
  const std::int16_t* data = nullptr;
  std::size_t frames = 0;
  bool prepared = false;          // set by Prepare, cleared by Unprepare
  void* device_handle = nullptr;  // the device's own, from Prepare to Unprepare
};

class AudioDevice {
 public:
  // Device results: 0 success, anything else an error code for ErrorText.
  static constexpr int kOk = 0;

  virtual ~AudioDevice() = default;

  // Opens device_id (0: the system's default output); on_done runs once for
  // every buffer written, when its end is due.
  virtual int Open(unsigned device_id, std::function<void()> on_done) = 0;
  virtual int Prepare(DeviceBuffer& buffer) = 0;
  // Plays the prepared buffer once, starting at the device frame that
  // corresponds to start (plus the device's constant output latency), and
  // reports completion at start + the buffer's length.
  virtual int Write(DeviceBuffer& buffer, TimePoint start) = 0;
  // Plays samples (interleaved left/right, at most kMaxWriteFrames frames)
  // once, as Write plays a buffer and with the same completion, without a
  // Prepare: the samples are copied before it returns. For sound made while
  // it plays (band conditions). Called from the sender's worker, like Write;
  // a device that plays in real time allocates nothing for it.
  virtual int WriteFrames(std::span<const std::int16_t> samples, TimePoint start) = 0;
  virtual int Unprepare(DeviceBuffer& buffer) = 0;
  virtual int Close() = 0;
  // Ends the sound now: every buffer written that has not sounded yet, and
  // every one written until the next Open, is dropped (it completes when due,
  // or at once). Called from the thread that closes, while Write may be in
  // progress. Devices that sound a buffer as it is written need do nothing.
  virtual void Cut() {}
  // Everything written since Open may begin to sound. A device whose output
  // begins with the first buffers of a playback (so that its first tone
  // sounds at once, with the tones after it already queued behind) starts
  // the output at the first Commit, or earlier once enough is written;
  // others ignore it. Called by the thread that writes.
  virtual void Commit() {}
  virtual std::string ErrorText(int code) const = 0;

  // The clock the device keeps time on; the sender times its gaps on it.
  virtual TimePoint Now() const = 0;
  virtual void SleepUntil(TimePoint when) = 0;
  // Waits for the clock to reach when, for at most at_most of real time,
  // without moving it (a clock that keeps time by its sleepers is moved by
  // SleepUntil alone). For a follower of the sound, not for the sender.
  virtual void WaitUntil(TimePoint when, DeviceClock::duration at_most) {
    SleepUntil(std::min(when, Now() + at_most));
  }

  // Times the output ran dry since the device was created (0 where the
  // device cannot tell).
  virtual std::uint64_t Underruns() const { return 0; }

  // How long after its start time a buffer may still be written and start on
  // time (what the output latency leaves to spare; zero where unknown).
  virtual DeviceClock::duration WriteSlack() const { return DeviceClock::duration::zero(); }

  // How long after its start time a written buffer sounds, by the device's
  // clock: the constant output latency plus however much the current
  // playback as a whole was started late (zero where sound starts on time).
  // Nothing while that is not known yet: the playback has not begun to sound.
  virtual std::optional<DeviceClock::duration> OutputDelay() const {
    return DeviceClock::duration::zero();
  }

  // How far ahead of its start time the sender writes each buffer. Zero: at
  // its start time, and the next one only once it has completed. A device
  // that keeps a reserve of sound in the sound server against a stalled
  // machine asks for the tones that far ahead; the buffers it holds are then
  // dropped by Cut.
  virtual DeviceClock::duration WriteAhead() const { return DeviceClock::duration::zero(); }
  // The earliest start time at which a buffer written now still sounds
  // whole and on time: the output may already have rendered some way ahead
  // (silence, where nothing was written). Now, where it renders nothing
  // ahead.
  virtual TimePoint EarliestStart() const { return Now(); }
};

}  // namespace vellicord
