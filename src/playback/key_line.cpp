#include "playback/key_line.h"

#include <algorithm>

namespace vellicord {
namespace {

// How long one wait on the device's clock lasts at most before the follower
// looks again whether the tone has been abandoned.
constexpr std::chrono::milliseconds kWaitSlice{5};

}  // namespace

KeyLineFollower::KeyLineFollower(AudioDevice& device, KeyLine& line)
    : device_(device), line_(line), thread_([this] { Run(); }) {}

KeyLineFollower::~KeyLineFollower() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void KeyLineFollower::Reset() {
  {
    std::lock_guard<std::mutex> l(mu_);
    ++playback_;
    added_ = handled_ = 0;
    finishing_ = false;
    cut_ = TimePoint::max();
  }
  cv_.notify_all();
}

void KeyLineFollower::Add(const SoundingTone& tone) {
  {
    std::lock_guard<std::mutex> l(mu_);
    // A follower that has fallen a whole log behind loses the oldest tone
    // rather than holding up the sender.
    if (added_ - handled_ == static_cast<std::int64_t>(tones_.size())) ++handled_;
    tones_[static_cast<std::size_t>(added_ % static_cast<std::int64_t>(tones_.size()))] = tone;
    ++added_;
  }
  cv_.notify_all();
}

void KeyLineFollower::CutAt(TimePoint cut) {
  {
    std::lock_guard<std::mutex> l(mu_);
    cut_ = std::min(cut_, cut);
  }
  cv_.notify_all();
}

void KeyLineFollower::Finish() {
  std::unique_lock<std::mutex> l(mu_);
  finishing_ = true;
  cv_.notify_all();
  if (!done_cv_.wait_for(l, kFinishLimit, [&] { return handled_ == added_; })) {
    // The device's clock has stopped: what has not sounded by now never will.
    ++playback_;
    added_ = handled_ = 0;
    cv_.notify_all();
  }
}

bool KeyLineFollower::Abandoned(TimePoint when, std::uint64_t playback, bool key_down) const {
  // A tone that has begun always ends (keyed up at its end or at once).
  return stop_ || playback != playback_ || (key_down && when >= cut_);
}

bool KeyLineFollower::WaitForClock(TimePoint when, std::uint64_t playback, bool key_down) {
  for (;;) {
    {
      std::lock_guard<std::mutex> l(mu_);
      if (Abandoned(when, playback, key_down)) return false;
    }
    if (device_.Now() >= when) return true;
    device_.WaitUntil(when, kWaitSlice);
  }
}

void KeyLineFollower::Run() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    cv_.wait(l, [&] { return stop_ || handled_ < added_; });
    if (stop_) return;
    const SoundingTone tone =
        tones_[static_cast<std::size_t>(handled_ % static_cast<std::int64_t>(tones_.size()))];
    const std::uint64_t playback = playback_;
    const std::int64_t index = handled_;
    l.unlock();

    // The log's times are write times: the tone sounds the output delay
    // later, which is known once the playback has begun to sound.
    std::optional<DeviceClock::duration> delay = device_.OutputDelay();
    while (!delay) {
      {
        std::lock_guard<std::mutex> g(mu_);
        // A playback that ends before it has sounded keys nothing more.
        if (stop_ || playback != playback_ || finishing_) break;
      }
      device_.WaitUntil(TimePoint::max(), kWaitSlice);
      delay = device_.OutputDelay();
    }
    if (delay && WaitForClock(tone.start + *delay, playback, /*key_down=*/true)) {
      line_.KeyDown(tone.start + *delay);
      const TimePoint up = tone.end + *delay;
      // Abandoned in the middle of a tone, the key goes up at once.
      line_.KeyUp(WaitForClock(up, playback, /*key_down=*/false) ? up : std::min(up, device_.Now()));
    }

    l.lock();
    if (playback == playback_ && handled_ == index) ++handled_;
    done_cv_.notify_all();
  }
}

}  // namespace vellicord
