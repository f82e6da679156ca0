// Live sending through the real sound output: the time from OpenDevice to the
// first tone, and how long Stop (CloseDevice) takes after the element in play
// has ended. Run it against a sound server (bench/play_bench.sh does, in a
// private PulseAudio sandbox).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "model/code_table.h"
#include "send/cw_send.h"
#include "send/portaudio_device.h"

using namespace vellicord;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Forwards to the real device and notes when each buffer was written.
class TimedDevice : public AudioDevice {
 public:
  explicit TimedDevice(PortAudioDevice* real) : real_(real) {}
  int Open(unsigned id, std::function<void()> done) override { return real_->Open(id, std::move(done)); }
  int Prepare(DeviceBuffer& b) override { return real_->Prepare(b); }
  int Write(DeviceBuffer& b, TimePoint start) override {
    {
      std::lock_guard<std::mutex> l(mu_);
      writes_.push_back(Clock::now());
    }
    return real_->Write(b, start);
  }
  int Unprepare(DeviceBuffer& b) override { return real_->Unprepare(b); }
  int Close() override { return real_->Close(); }
  std::string ErrorText(int code) const override { return real_->ErrorText(code); }
  TimePoint Now() const override { return real_->Now(); }
  void SleepUntil(TimePoint t) override { real_->SleepUntil(t); }

  std::vector<Clock::time_point> Writes() {
    std::lock_guard<std::mutex> l(mu_);
    return writes_;
  }
  double LeadMs() const { return real_->LeadMs(); }

 private:
  PortAudioDevice* real_;
  std::mutex mu_;
  std::vector<Clock::time_point> writes_;
};

}  // namespace

int main() {
  CodeTable table;
  table.AddEntry(Category::Letter, {"T", "-"});
  auto owned = std::make_unique<PortAudioDevice>();
  auto timed_owned = std::make_unique<TimedDevice>(owned.get());
  TimedDevice* timed = timed_owned.get();
  std::atomic<bool> failed{false};
  // The sender owns the decorator; the real device outlives the sender.
  TCWSend sender(table, std::move(timed_owned), [&](const std::string& m) {
    std::fprintf(stderr, "device: %s\n", m.c_str());
    failed = true;
  });
  const double dash_ms = 300, gap_ms = 300;  // 12 WPM

  // First tone after OpenDevice, over several playbacks.
  std::vector<double> first;
  std::vector<double> overrun;  // Stop's return after the element in play ended
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 20 && !failed; ++trial) {
    const std::size_t before = timed->Writes().size();
    const auto open_at = Clock::now();
    sender.OpenDevice(0);
    const double open_ms = Ms(Clock::now() - open_at);
    for (int i = 0; i < 8; ++i) sender.SendChar("T");
    while (timed->Writes().size() == before && !failed) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto write_at = timed->Writes().back();
    first.push_back(Ms(write_at - open_at) + timed->LeadMs());
    if (first.back() > 250) {
      std::printf("  trial %d: first tone %.1f ms (OpenDevice took %.1f ms)\n", trial, first.back(), open_ms);
    }

    // Stop at a random moment of the dash or of the character space after it.
    const double into = std::uniform_real_distribution<double>(0, dash_ms + gap_ms - 1)(rng);
    std::this_thread::sleep_until(write_at + std::chrono::microseconds(static_cast<long>(into * 1000)));
    sender.CloseDevice();
    const auto back = Clock::now();
    const double element_end = into < dash_ms ? dash_ms : dash_ms + gap_ms;  // ms after the write
    overrun.push_back(Ms(back - write_at) - element_end);
  }
  if (failed || first.empty()) {
    std::fprintf(stderr, "vellicord-play-bench: no sound device\n");
    return 1;
  }
  std::sort(first.begin(), first.end());
  std::sort(overrun.begin(), overrun.end());
  std::printf("first tone after OpenDevice: median %.1f ms, max %.1f ms (lead %.1f ms; target <= 250)\n",
              first[first.size() / 2], first.back(), timed->LeadMs());
  std::printf("Stop returns after the element in play: median %.1f ms, max %.1f ms (target <= 20)\n",
              overrun[overrun.size() / 2], overrun.back());
  return 0;
}
