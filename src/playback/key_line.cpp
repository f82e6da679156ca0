#include "playback/key_line.h"

#include <algorithm>

namespace vellicord {
namespace {

// How long one wait on the device's clock lasts at most before the follower
// looks again whether the tone has been abandoned.
constexpr std::chrono::milliseconds kWaitSlice{5};

}  // namespace

KeyLineFollower::KeyLineFollower(AudioDevice& device, KeyLine& line)
    : device_(device), line_(line), ptt_(line.Ptt()), thread_([this] { Run(); }) {}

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
  const TimePoint now = device_.Now();
  {
    std::lock_guard<std::mutex> l(mu_);
    // A follower that has fallen a whole log behind loses the oldest tone
    // rather than holding up the sender.
    if (added_ - handled_ == static_cast<std::int64_t>(tones_.size())) ++handled_;
    const auto at = static_cast<std::size_t>(added_ % static_cast<std::int64_t>(tones_.size()));
    tones_[at] = tone;
    added_at_[at] = now;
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
  // Keys that follow the sound later (a lead that could not be kept) end
  // that much after it, on the device's clock, which a device that keeps
  // time only when slept on would never move on its own.
  if (added_ > handled_) {
    const SoundingTone last =
        tones_[static_cast<std::size_t>((added_ - 1) % static_cast<std::int64_t>(tones_.size()))];
    const DeviceClock::duration shift = shift_;
    const TimePoint cut = cut_;
    l.unlock();
    if (const auto delay = device_.OutputDelay()) {
      const TimePoint end = std::min(last.end + *delay, cut) + shift;
      if (device_.Now() < end) device_.SleepUntil(end);
    }
    l.lock();
  }
  const auto keyed = [&] { return handled_ == added_; };
  bool done = done_cv_.wait_for(l, kFinishLimit, keyed);
  if (done && ptt_on_) {
    // The tail runs on the device's clock, which a device that keeps time
    // only when slept on would never move on its own.
    const TimePoint off = last_up_ + ptt_.tail;
    l.unlock();
    if (device_.Now() < off) device_.SleepUntil(off);
    l.lock();
    done = done_cv_.wait_for(l, kFinishLimit, [&] { return !ptt_on_; });
  }
  if (!done) {
    // The device's clock has stopped: what has not sounded by now never will,
    // and the PTT goes off at once.
    ++playback_;
    added_ = handled_ = 0;
    cv_.notify_all();
    done_cv_.wait_for(l, kFinishLimit, [&] { return !ptt_on_; });
  }
}

bool KeyLineFollower::Abandoned(TimePoint when, std::uint64_t playback, bool key_down) const {
  // A tone that has begun always ends (keyed up at its end or at once).
  // The cut is on the sound's times; the keys may follow them shifted.
  return stop_ || playback != playback_ || (key_down && when - shift_ >= cut_);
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

void KeyLineFollower::PttOffLocked(std::unique_lock<std::mutex>& l, TimePoint at) {
  l.unlock();
  line_.PttOff(at);
  l.lock();
  ptt_on_ = false;
  shift_ = {};
  done_cv_.notify_all();
}

void KeyLineFollower::HoldPtt(std::unique_lock<std::mutex>& l) {
  const TimePoint off = last_up_ + ptt_.tail;
  const std::uint64_t playback = ptt_playback_;
  for (;;) {
    if (handled_ < added_ && playback == playback_ && !stop_) return;  // keyed on
    if (stop_ || playback != playback_) {
      // Ended without its tail (the program closing, a clock that stopped).
      l.unlock();
      const TimePoint now = device_.Now();
      l.lock();
      PttOffLocked(l, std::min(off, now));
      return;
    }
    l.unlock();
    const bool tail_over = device_.Now() >= off;
    if (!tail_over) device_.WaitUntil(off, kWaitSlice);
    l.lock();
    if (tail_over) {
      PttOffLocked(l, off);
      return;
    }
  }
}

void KeyLineFollower::Run() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    if (ptt_on_ && (handled_ == added_ || stop_)) {
      HoldPtt(l);
      continue;
    }
    cv_.wait(l, [&] { return stop_ || handled_ < added_; });
    if (stop_) return;
    const auto at = static_cast<std::size_t>(handled_ % static_cast<std::int64_t>(tones_.size()));
    const SoundingTone tone = tones_[at];
    const TimePoint added_at = added_at_[at];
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
    bool keyed = delay.has_value();
    TimePoint down{};
    if (keyed) {
      down = tone.start + *delay + shift_;
      if (ptt_.used && ptt_on_ && down - ptt_.lead > last_up_ + ptt_.tail &&
          WaitForClock(last_up_ + ptt_.tail, playback, /*key_down=*/false)) {
        // A gap longer than the tail, though the next tone is known already:
        // the PTT goes off within it, as when nothing is known.
        line_.PttOff(last_up_ + ptt_.tail);
        std::lock_guard<std::mutex> g(mu_);
        ptt_on_ = false;
        shift_ = {};
        down = tone.start + *delay;
      }
      if (ptt_.used && !ptt_on_) {
        // Told in time for the lead, the PTT goes on at its time; else as
        // soon as it can, and the keys follow that much later.
        const bool in_time = added_at < down - ptt_.lead;
        keyed = WaitForClock(down - ptt_.lead, playback, /*key_down=*/true);
        if (keyed) {
          const TimePoint on = in_time ? down - ptt_.lead : device_.Now();
          line_.PttOn(on);
          last_up_ = on;  // a transmission that keys nothing still has its tail
          {
            std::lock_guard<std::mutex> g(mu_);
            ptt_on_ = true;
          }
          ptt_playback_ = playback;
          if (on + ptt_.lead > down) {
            std::lock_guard<std::mutex> g(mu_);
            shift_ = on + ptt_.lead - down;
            down = on + ptt_.lead;
          }
        }
      }
    }
    if (keyed && WaitForClock(down, playback, /*key_down=*/true)) {
      line_.KeyDown(down);
      const TimePoint up = tone.end + *delay + shift_;
      // Abandoned in the middle of a tone, the key goes up at once.
      last_up_ = WaitForClock(up, playback, /*key_down=*/false) ? up : std::min(up, device_.Now());
      line_.KeyUp(last_up_);
    }

    l.lock();
    if (playback == playback_ && handled_ == index) ++handled_;
    done_cv_.notify_all();
  }
}

}  // namespace vellicord
