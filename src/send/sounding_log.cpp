/*
 * Keeps the latest kCapacity tones with their tokens in a ring, and finds the last one started by
 * a given time. The lookup is a binary search, so tones must be added in rising order of start.
 */
#include "send/sounding_log.h"

namespace vellicord {

void SoundingLog::Reset() {
  std::lock_guard<std::mutex> l(mu_);
  count_ = 0;
}

void SoundingLog::Add(const SoundingTone& tone, const SoundingToken& token) {
  std::lock_guard<std::mutex> l(mu_);
  entries_[count_ % kCapacity] = {tone, token};
  ++count_;
}

// The pointer leads into the ring, so the caller must hold mu_ for as long as it uses the result.
const SoundingLog::Entry* SoundingLog::LastStarted(TimePoint when) const {
  // count_ runs on past the capacity: with room for 4 and 6 added, entries 2 to 5 remain.
  const std::int64_t oldest = count_ > kCapacity ? count_ - kCapacity : 0;
  // Binary search for the last entry starting at or before `when`.
  std::int64_t lo = oldest, hi = count_;  // the answer is lo - 1
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (entries_[mid % kCapacity].tone.start <= when) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo == oldest ? nullptr : &entries_[(lo - 1) % kCapacity];
}

std::optional<SoundingToken> SoundingLog::TokenAt(TimePoint when) const {
  std::lock_guard<std::mutex> l(mu_);
  const Entry* e = LastStarted(when);
  // The tone's end is not tested here, so a token still answers during the gap after its tone.
  if (!e || e->token.first_char < 0) return std::nullopt;
  return e->token;
}

std::optional<SoundingTone> SoundingLog::ToneAt(TimePoint when) const {
  std::lock_guard<std::mutex> l(mu_);
  const Entry* e = LastStarted(when);
  if (!e || e->tone.end <= when) return std::nullopt;
  return e->tone;
}

}  // namespace vellicord
