// Synchronisation primitives of the live sender.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore>

namespace vellicord {

// A lock that hands itself over in arrival order, so a thread waiting for it
// gets it as soon as the holder releases it, even if the holder tries to take
// it straight back. Usable with std::unique_lock. Thread-safe.
class FairMutex {
 public:
  void lock() {
    std::unique_lock<std::mutex> l(m_);
    const std::uint64_t ticket = next_++;
    cv_.wait(l, [&] { return serving_ == ticket; });
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> l(m_);
      ++serving_;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};

// An auto-reset event: Signal sets it, and one WaitFor consumes it. Signal
// takes no lock, so a device callback may call it while another thread that
// holds a lock waits for the event. Thread-safe.
class AutoResetEvent {
 public:
  void Signal() {
    if (!signaled_.exchange(true, std::memory_order_acq_rel)) sem_.release();
  }
  // True when the event was signalled within timeout.
  template <typename Rep, typename Period>
  bool WaitFor(std::chrono::duration<Rep, Period> timeout) {
    if (!sem_.try_acquire_for(timeout)) return false;
    signaled_.store(false, std::memory_order_release);
    return true;
  }

 private:
  std::atomic<bool> signaled_{false};
  std::binary_semaphore sem_{0};
};

}  // namespace vellicord
