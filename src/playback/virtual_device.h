// A sound device that plays nothing but keeps time: its clock advances only
// when someone sleeps on it or a written buffer ends, so the rhythm the sender
// produces is recorded exactly, independent of the machine's load.
//
// Every call may come from any thread (an internal mutex guards the state;
// the completion function is called without it held).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "playback/audio_device.h"

namespace vellicord {

class VirtualDevice : public AudioDevice {
 public:
  struct Play {
    TimePoint start;
    std::size_t frames;
    const std::int16_t* data;
  };
  enum Error : int { kNotOpen = 1, kNotPrepared = 2, kBusy = 3, kInjected = 100 };

  VirtualDevice();
  ~VirtualDevice() override;

  int Open(unsigned device_id, std::function<void()> on_done) override;
  int Prepare(DeviceBuffer& buffer) override;
  int Write(DeviceBuffer& buffer, TimePoint start) override;
  // Keeps a copy of the samples, which Plays() then points to.
  int WriteFrames(std::span<const std::int16_t> samples, TimePoint start) override;
  int Unprepare(DeviceBuffer& buffer) override;
  int Close() override;
  std::string ErrorText(int code) const override;
  TimePoint Now() const override;
  void SleepUntil(TimePoint when) override;
  void WaitUntil(TimePoint when, DeviceClock::duration at_most) override;
  std::uint64_t Underruns() const override { return underruns.load(); }
  std::optional<DeviceClock::duration> OutputDelay() const override {
    if (output_delay_us.load() < 0) return std::nullopt;
    return std::chrono::microseconds(output_delay_us.load());
  }
  DeviceClock::duration WriteAhead() const override {
    return std::chrono::microseconds(write_ahead_us.load());
  }
  void Commit() override { ++commits; }
  void Cut() override { cut_at_us = (Now() - epoch_) / std::chrono::microseconds(1); }

  // Test controls.
  TimePoint Epoch() const { return epoch_; }
  std::vector<Play> Plays() const;
  // While held, written buffers stay in play until ReleaseCompletions.
  void HoldCompletions();
  void ReleaseCompletions();
  // Waits (in real time) until n buffers have been written.
  bool WaitForPlays(std::size_t n, std::chrono::milliseconds timeout);
  // Failure injection: the next calls of that kind fail with kInjected.
  std::atomic<bool> fail_open{false}, fail_prepare{false}, fail_write{false},
      fail_unprepare{false}, fail_close{false};
  std::atomic<std::uint64_t> underruns{0};  // what Underruns reports
  std::atomic<long long> output_delay_us{0};  // what OutputDelay reports; < 0: not known
  std::atomic<long long> write_ahead_us{0};   // what WriteAhead reports
  std::atomic<int> commits{0};                // Commit calls
  std::atomic<long long> cut_at_us{-1};       // when Cut was called, since Epoch

  int open_count() const;
  // Calls the completion function of the open before this one, as a device
  // that reports a buffer of an earlier playback late.
  void CompleteLateFromPreviousOpen();

 private:
  void AdvanceTo(TimePoint t);  // needs mu_
  void CompletionLoop();

  const TimePoint epoch_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  TimePoint now_;
  bool open_ = false;
  bool hold_ = false;
  bool stop_ = false;
  int opens_ = 0;
  std::function<void()> on_done_, previous_on_done_;
  std::vector<Play> plays_;
  std::deque<std::vector<std::int16_t>> copies_;  // WriteFrames' samples, for plays_
  std::deque<TimePoint> pending_;  // end times of buffers in play
  std::thread completer_;
};

}  // namespace vellicord
