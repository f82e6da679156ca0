#include "playback/device_feed.h"

#include <algorithm>

namespace vellicord {
namespace {

using std::chrono::milliseconds;

// Written ahead, a playback's first buffers wait this long at most for more
// of the text before the output starts with them (the window offers a
// character every 10 ms).
constexpr milliseconds kGather{25};

std::string DeadOutputMessage(const char* label) {
  return std::string(label) + "the sound output stopped playing";
}

}  // namespace

DeviceFeed::DeviceFeed(AudioDevice& device, const ErrorReporter& report,
                       const std::atomic<bool>& device_open)
    : device_(device), report_(report), device_open_(device_open) {}

std::function<void()> DeviceFeed::BeginPlayback() {
  std::uint64_t generation;
  {
    std::lock_guard<std::mutex> l(mu_);
    generation = ++generation_;
    written_ = completed_ = 0;
    deadlines_.clear();
  }
  failed_.store(false);
  return [this, generation] { OnCompletion(generation); };
}

void DeviceFeed::ResetCommit() {
  committed_ = false;
  commit_by_.reset();
}

void DeviceFeed::Collect(Messages& out, const char* label, int code) const {
  out.push_back(label + device_.ErrorText(code));
}

void DeviceFeed::Deliver(const Messages& messages) const {
  if (!report_) return;
  for (const std::string& m : messages) report_(m);
}

void DeviceFeed::CommitWritten() {
  commit_by_.reset();
  committed_ = true;
  device_.Commit();
}

bool DeviceFeed::TakePendingCommit() {
  if (!commit_by_) return false;
  commit_by_.reset();
  committed_ = true;
  return true;
}

void DeviceFeed::SleepUntilDue(TimePoint start) {
  const DeviceClock::duration ahead = device_.WriteAhead();
  if (ahead > DeviceClock::duration::zero() && device_.Now() < start - ahead && !committed_) {
    CommitWritten();  // everything up to the horizon is written: let it sound
  }
  if (ahead == DeviceClock::duration::zero()) {
    device_.SleepUntil(start);
    return;
  }
  // Written ahead, a Stop need not wait out the rest of this element: the
  // sleep ends early once the device is closing.
  constexpr milliseconds kSlice{10};
  for (TimePoint until = start - ahead; device_open_.load(std::memory_order_acquire);) {
    const TimePoint now = device_.Now();
    if (now >= until) break;
    device_.SleepUntil(std::min(until, now + kSlice));
  }
}

bool DeviceFeed::WriteBuffer(DeviceBuffer* header, std::span<const std::int16_t> samples,
                             TimePoint at, const char* label) {
  std::uint64_t target;
  {
    std::lock_guard<std::mutex> l(mu_);
    target = ++written_;
  }
  const std::size_t frames = header ? header->frames : samples.size() / 2;
  if (int rc = header ? device_.Write(*header, at) : device_.WriteFrames(samples, at);
      rc != AudioDevice::kOk) {
    failed_.store(true);
    {
      std::lock_guard<std::mutex> l(mu_);
      --written_;  // no completion will come for it
    }
    Messages m;
    Collect(m, label, rc);
    Deliver(m);
    return false;
  }
  if (device_.WriteAhead() > DeviceClock::duration::zero()) {
    // Written ahead: the worker goes on with the next element at once. The
    // output is taken for dead only when a buffer that should long have
    // ended has not completed.
    if (!committed_ && !commit_by_) commit_by_ = std::chrono::steady_clock::now() + kGather;
    return CheckOutputAlive(CompletionDeadline(at, frames), label);
  }
  std::unique_lock<std::mutex> l(mu_);
  if (cv_.wait_until(l, CompletionDeadline(at, frames), [&] { return completed_ >= target; })) {
    return true;
  }
  l.unlock();
  failed_.store(true);
  Deliver({DeadOutputMessage(label)});
  return false;
}

// The tone written at `at` ends its length after it on the device's clock:
// its completion is due that long in real time from whichever is later,
// plus the allowance for a sound output that has stopped.
TimePoint DeviceFeed::CompletionDeadline(TimePoint at, std::size_t frames) const {
  const auto until_start = std::max(at - device_.Now(), DeviceClock::duration::zero());
  return DeviceClock::now() + until_start + FramesToDuration(frames) + kDeadOutput;
}

bool DeviceFeed::CheckOutputAlive(TimePoint deadline, const char* label) {
  {
    std::lock_guard<std::mutex> l(mu_);
    deadlines_.push_back(deadline);
    // Completions come in order: the oldest deadlines are the completed ones.
    while (deadlines_.size() > written_ - completed_) deadlines_.pop_front();
    if (deadlines_.empty() || deadlines_.front() > DeviceClock::now()) return true;
  }
  failed_.store(true);
  Deliver({DeadOutputMessage(label)});
  return false;
}

void DeviceFeed::AwaitCompletions(Messages& messages) {
  // Buffers written ahead complete as they sound, or at once once cut; one
  // that never completes means a dead output, already reported or not worth
  // waiting for any longer.
  std::unique_lock<std::mutex> l(mu_);
  if (!cv_.wait_until(l, DeviceClock::now() + kDeadOutput,
                      [&] { return completed_ >= written_ || failed_.load(); })) {
    // Everything was written ahead and nothing more came to notice it.
    failed_.store(true);
    messages.push_back(DeadOutputMessage("Write "));
  }
}

void DeviceFeed::OnCompletion(std::uint64_t generation) {
  {
    std::lock_guard<std::mutex> l(mu_);
    if (generation != generation_) return;  // a late one from an earlier playback
    ++completed_;
  }
  cv_.notify_all();
}

}  // namespace vellicord
