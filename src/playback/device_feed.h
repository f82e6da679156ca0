// How the live sender's outputs hand sound to the device: each write at its
// place on the timeline, the completions counted, the output told when it
// may begin to sound (a device that writes ahead), and a sound output that
// has stopped reporting completions noticed and reported once.
//
// Threads: WriteBuffer, SleepUntilDue, CommitWritten: the sender's worker (or the
// closing thread while the worker is idle). OnCompletion: the device's
// completion thread. BeginPlayback, AwaitCompletions: the thread that opens
// or closes. The commit state (CommitBy, TakePendingCommit, ResetCommit) is
// the worker's while it plays an element and QueueLock's otherwise, as the
// sender arranges. Failed, SetFailed: any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "playback/audio_device.h"

namespace vellicord {

using ErrorReporter = std::function<void(const std::string&)>;
using Messages = std::vector<std::string>;

class DeviceFeed {
 public:
  // How long past a tone's end the sender waits for its completion before it
  // takes the sound output for dead.
  static constexpr std::chrono::milliseconds kDeadOutput{1000};

  // device_open: the sender's; a wait for an element's time ends early once
  // it is cleared (written ahead, a Stop need not wait the element out).
  DeviceFeed(AudioDevice& device, const ErrorReporter& report,
             const std::atomic<bool>& device_open);

  // A new playback: completions of earlier ones are ignored from now on.
  // Returns the completion function to open the device with.
  std::function<void()> BeginPlayback();
  // Forgets whether the output was told to sound (with QueueLock).
  void ResetCommit();

  // Writes header, or else samples, to start at `at`; at the device's start
  // time, waits for its completion. False when it cannot sound: the write
  // failed, or the output stopped reporting completions (then nothing
  // further is played, and the failure is reported once).
  bool WriteBuffer(DeviceBuffer* header, std::span<const std::int16_t> samples, TimePoint at,
             const char* label);
  // Waits until an element starting at `start` is due to be written.
  void SleepUntilDue(TimePoint start);
  // Everything written may sound now.
  void CommitWritten();
  // When the playback's first buffers, written but not committed, stop
  // waiting for more (empty: nothing waits).
  const std::optional<std::chrono::steady_clock::time_point>& CommitBy() const {
    return commit_by_;
  }
  bool CommitDue() const { return commit_by_ && std::chrono::steady_clock::now() >= *commit_by_; }
  bool Committed() const { return committed_; }
  // Marks a waiting commit as made and says whether there was one; the
  // caller then commits on the device.
  bool TakePendingCommit();

  // Waits until every buffer written has completed, or the output is taken
  // for dead (then its failure is added to messages).
  void AwaitCompletions(Messages& messages);

  bool DeviceOpen() const { return device_open_.load(std::memory_order_acquire); }
  bool Failed() const { return failed_.load(); }
  void SetFailed() { failed_.store(true); }

  void Collect(Messages& out, const char* label, int code) const;
  void Deliver(const Messages& messages) const;

 private:
  void OnCompletion(std::uint64_t generation);
  bool CheckOutputAlive(TimePoint deadline, const char* label);
  TimePoint CompletionDeadline(TimePoint at, std::size_t frames) const;

  AudioDevice& device_;
  const ErrorReporter& report_;
  const std::atomic<bool>& device_open_;
  std::atomic<bool> failed_{false};  // nothing can sound: play nothing

  // Written ahead: whether the device has been told to start sounding, and
  // until when the first buffers wait for more before it is.
  bool committed_ = false;
  std::optional<std::chrono::steady_clock::time_point> commit_by_;

  // Completions of the current playback, counted: none is lost, and one
  // that belongs to an earlier one (a device completing late) is ignored.
  std::mutex mu_;
  std::condition_variable cv_;
  std::uint64_t generation_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t completed_ = 0;
  // Written ahead: for each buffer outstanding, the real time by which its
  // completion is due at the latest.
  std::deque<TimePoint> deadlines_;
};

}  // namespace vellicord
