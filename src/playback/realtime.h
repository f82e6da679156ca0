// Real-time scheduling for the threads that keep live sending on time.
#pragma once

namespace vellicord {

// Moves the calling thread to the lowest real-time priority (SCHED_FIFO 1),
// which every ordinary task yields to, where the system grants it without
// asking anyone: as root, or within the user's RLIMIT_RTPRIO (an "audio"
// group limit, say). Returns whether it did; otherwise nothing changes.
// The thread must sleep or wait between short bursts of work.
bool TryRealtimePriority();

// For the lifetime of the object, the calling thread runs at real-time
// priority where granted, so that threads it creates meanwhile inherit it;
// then its own scheduling is restored.
class ScopedRealtimePriority {
 public:
  ScopedRealtimePriority();
  ~ScopedRealtimePriority();
  ScopedRealtimePriority(const ScopedRealtimePriority&) = delete;
  ScopedRealtimePriority& operator=(const ScopedRealtimePriority&) = delete;

 private:
  bool raised_ = false;
  int policy_ = 0;
  int priority_ = 0;
};

}  // namespace vellicord
