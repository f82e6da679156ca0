// A sound device that plays nothing but keeps real time: a written buffer
// completes when its length has passed on the steady clock, and the sender
// sleeps its gaps on that clock, as on a sound card. For measuring how the
// window behaves while the sender waits for real elements.
// Thread-safe: an internal mutex guards the pending completions.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "playback/audio_device.h"

namespace vellicord {

class RealTimeDevice : public AudioDevice {
 public:
  RealTimeDevice() : timer_([this] { Loop(); }) {}
  ~RealTimeDevice() override {
    {
      std::lock_guard<std::mutex> l(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    timer_.join();
  }
  int Open(unsigned, std::function<void()> on_done) override {
    std::lock_guard<std::mutex> l(mu_);
    on_done_ = std::move(on_done);
    return kOk;
  }
  int Prepare(DeviceBuffer& b) override {
    b.prepared = true;
    return kOk;
  }
  int Write(DeviceBuffer& b, TimePoint start) override {
    {
      std::lock_guard<std::mutex> l(mu_);
      due_.push_back(std::max(start, Now()) + FramesToDuration(b.frames));
    }
    cv_.notify_all();
    return kOk;
  }
  int WriteFrames(std::span<const std::int16_t> samples, TimePoint start) override {
    DeviceBuffer b{samples.data(), samples.size() / 2, true};
    return Write(b, start);
  }
  int Unprepare(DeviceBuffer& b) override {
    b.prepared = false;
    return kOk;
  }
  int Close() override { return kOk; }
  std::string ErrorText(int) const override { return "no error"; }
  TimePoint Now() const override { return DeviceClock::now(); }
  void SleepUntil(TimePoint when) override { std::this_thread::sleep_until(when); }

 private:
  void Loop() {
    std::unique_lock<std::mutex> l(mu_);
    while (!stop_) {
      if (due_.empty()) {
        cv_.wait(l);
        continue;
      }
      const TimePoint when = due_.front();
      if (cv_.wait_until(l, when, [&] { return stop_; })) break;
      if (DeviceClock::now() < when) continue;
      due_.pop_front();
      auto done = on_done_;
      l.unlock();
      if (done) done();
      l.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<TimePoint> due_;
  std::function<void()> on_done_;
  bool stop_ = false;
  std::thread timer_;
};

}  // namespace vellicord
