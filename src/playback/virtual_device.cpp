/*
 * Plays sound to nowhere on a clock that is only a variable, moved by writes, sleeps and buffer
 * ends. A write records the buffer in plays_ and queues its end time in pending_; the completion
 * thread takes those times in order, moves the clock to each and calls the completion function.
 * Calls follow the order Open, Prepare, Write, Unprepare, Close, though WriteFrames needs no
 * Prepare. Every waiter shares one condition variable, so wakeups go to all.
 */
#include "playback/virtual_device.h"

namespace vellicord {

VirtualDevice::VirtualDevice()
    : epoch_(TimePoint() + std::chrono::hours(1)), now_(epoch_),
      completer_([this] { CompletionLoop(); }) {}

VirtualDevice::~VirtualDevice() {
  {
    // stop_ is set under the lock so that the completion thread cannot miss it between testing its
    // condition and going to sleep. The join waits until the lock is released, since that thread
    // needs mu_ to wake.
    std::lock_guard<std::mutex> l(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  completer_.join();
}

int VirtualDevice::Open(unsigned, std::function<void()> on_done) {
  std::lock_guard<std::mutex> l(mu_);
  if (fail_open) return kInjected;
  if (open_) return kBusy;
  open_ = true;
  ++opens_;
  // Only a successful open shifts the old function here, for CompleteLateFromPreviousOpen; after
  // the first open it is empty.
  previous_on_done_ = std::move(on_done_);
  on_done_ = std::move(on_done);
  return kOk;
}

int VirtualDevice::Prepare(DeviceBuffer& buffer) {
  std::lock_guard<std::mutex> l(mu_);
  if (!open_) return kNotOpen;
  if (fail_prepare) return kInjected;
  buffer.prepared = true;
  return kOk;
}

int VirtualDevice::Write(DeviceBuffer& buffer, TimePoint start) {
  {
    std::lock_guard<std::mutex> l(mu_);
    if (!open_) return kNotOpen;
    if (!buffer.prepared) return kNotPrepared;
    if (fail_write) return kInjected;
    // A buffer written at its start time starts now; one written ahead waits.
    if (write_ahead_us.load() == 0) AdvanceTo(start);
    plays_.push_back({start, buffer.frames, buffer.data});
    pending_.push_back(start + FramesToDuration(buffer.frames));
  }
  cv_.notify_all();
  return kOk;
}

int VirtualDevice::WriteFrames(std::span<const std::int16_t> samples, TimePoint start) {
  {
    std::lock_guard<std::mutex> l(mu_);
    if (!open_) return kNotOpen;
    if (fail_write) return kInjected;
    if (write_ahead_us.load() == 0) AdvanceTo(start);
    // A deque that grows at its back leaves its elements in place, so the data pointers in plays_
    // stay valid. Samples come two to a frame: 960 samples are 480 frames.
    copies_.emplace_back(samples.begin(), samples.end());
    plays_.push_back({start, samples.size() / 2, copies_.back().data()});
    pending_.push_back(start + FramesToDuration(samples.size() / 2));
  }
  cv_.notify_all();
  return kOk;
}

int VirtualDevice::Unprepare(DeviceBuffer& buffer) {
  std::lock_guard<std::mutex> l(mu_);
  if (!open_) return kNotOpen;
  if (fail_unprepare) return kInjected;
  if (!pending_.empty()) return kBusy;  // still in play
  buffer.prepared = false;
  return kOk;
}

int VirtualDevice::Close() {
  std::lock_guard<std::mutex> l(mu_);
  if (!open_) return kNotOpen;
  if (fail_close) return kInjected;
  if (!pending_.empty()) return kBusy;
  open_ = false;
  return kOk;
}

std::string VirtualDevice::ErrorText(int code) const {
  switch (code) {
    case kOk: return "no error";
    case kNotOpen: return "the virtual device is not open";
    case kNotPrepared: return "the buffer is not prepared";
    case kBusy: return "the virtual device is busy";
    case kInjected: return "injected failure";
    default: return "unknown error " + std::to_string(code);
  }
}

TimePoint VirtualDevice::Now() const {
  std::lock_guard<std::mutex> l(mu_);
  return now_;
}

void VirtualDevice::SleepUntil(TimePoint when) {
  {
    std::lock_guard<std::mutex> l(mu_);
    AdvanceTo(when);
  }
  cv_.notify_all();
}

void VirtualDevice::WaitUntil(TimePoint when, DeviceClock::duration at_most) {
  std::unique_lock<std::mutex> l(mu_);
  // at_most is real time, while when is on the virtual clock, which this wait does not move.
  cv_.wait_for(l, at_most, [&] { return now_ >= when || stop_; });
}

void VirtualDevice::AdvanceTo(TimePoint t) {
  if (t > now_) now_ = t;
}

std::vector<VirtualDevice::Play> VirtualDevice::Plays() const {
  std::lock_guard<std::mutex> l(mu_);
  return plays_;
}

void VirtualDevice::HoldCompletions() {
  std::lock_guard<std::mutex> l(mu_);
  hold_ = true;
}

void VirtualDevice::ReleaseCompletions() {
  {
    std::lock_guard<std::mutex> l(mu_);
    hold_ = false;
  }
  cv_.notify_all();
}

bool VirtualDevice::WaitForPlays(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> l(mu_);
  return cv_.wait_for(l, timeout, [&] { return plays_.size() >= n; });
}

void VirtualDevice::CompleteLateFromPreviousOpen() {
  std::function<void()> done;
  {
    std::lock_guard<std::mutex> l(mu_);
    done = previous_on_done_;
  }
  if (done) done();
}

int VirtualDevice::open_count() const {
  std::lock_guard<std::mutex> l(mu_);
  return opens_;
}

void VirtualDevice::CompletionLoop() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    cv_.wait(l, [&] { return stop_ || (!hold_ && !pending_.empty()); });
    if (stop_) return;
    AdvanceTo(pending_.front());
    pending_.pop_front();
    // Copied under the lock because an Open during the call may replace on_done_. The end time is
    // already off pending_, so the callback itself can Unprepare or Close once no other buffer is
    // in play.
    auto done = on_done_;
    l.unlock();
    if (done) done();  // called without the lock, like a real device callback
    l.lock();
    cv_.notify_all();
  }
}

}  // namespace vellicord
