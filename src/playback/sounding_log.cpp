/*
 * Keeps the latest tones in a ring and answers questions about a moment by binary search over
 * their start times. Tones are numbered by a running count that maps to a slot by remainder, so
 * the search holds only while they are added in start order. The private lookups take no lock:
 * their callers already hold the mutex, which cannot be locked twice by one thread.
 */
#include "playback/sounding_log.h"

namespace vellicord {

void SoundingLog::Reset() {
  std::lock_guard<std::mutex> l(mu_);
  count_ = 0;
}

void SoundingLog::Add(const SoundingTone& tone, const SoundingToken& token) {
  std::lock_guard<std::mutex> l(mu_);
  // With 300 tones noted, the next goes to slot 44 over tone 44, and the oldest kept becomes 301 -
  // 256 = 45.
  entries_[count_ % kCapacity] = {tone, token};
  ++count_;
}

std::int64_t SoundingLog::Oldest() const { return count_ > kCapacity ? count_ - kCapacity : 0; }

std::int64_t SoundingLog::FirstAfter(TimePoint when) const {
  std::int64_t lo = Oldest(), hi = count_;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (entries_[mid % kCapacity].tone.start <= when) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

const SoundingLog::Entry* SoundingLog::LastStarted(TimePoint when) const {
  const std::int64_t i = FirstAfter(when);
  // Equal to Oldest covers both an empty log and a moment before every tone kept.
  return i == Oldest() ? nullptr : &entries_[(i - 1) % kCapacity];
}

std::optional<SoundingToken> SoundingLog::NextTokenAfter(TimePoint when) const {
  std::lock_guard<std::mutex> l(mu_);
  for (std::int64_t i = FirstAfter(when); i < count_; ++i) {
    const SoundingToken& token = entries_[i % kCapacity].token;
    if (token.first_char >= 0 && token.start > when) return token;
  }
  return std::nullopt;
}

std::optional<SoundingToken> SoundingLog::TokenAt(TimePoint when) const {
  std::lock_guard<std::mutex> l(mu_);
  const Entry* e = LastStarted(when);
  if (!e || e->token.first_char < 0) return std::nullopt;
  return e->token;
}

std::optional<SoundingTone> SoundingLog::ToneAt(TimePoint when) const {
  std::lock_guard<std::mutex> l(mu_);
  const Entry* e = LastStarted(when);
  if (!e || e->tone.end <= when) return std::nullopt;
  return e->tone;
}

std::optional<SoundingTone> SoundingLog::LastTone() const {
  std::lock_guard<std::mutex> l(mu_);
  if (count_ == 0) return std::nullopt;
  return entries_[(count_ - 1) % kCapacity].tone;
}

}  // namespace vellicord
