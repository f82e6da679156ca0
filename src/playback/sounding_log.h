// What sounds when: the live sender notes each tone it writes (its start and
// end on the device's clock, before the device's output delay, and the token
// of the text it belongs to), and any thread asks which token had begun, or
// which tone sounded, at a given time.
//
// The log keeps the last kCapacity tones, far more than a sender ever has
// written ahead of the sound, so a question about the present always finds
// its answer.
//
// Threads: every member may be called from any thread. One short lock guards
// the entries; it is held only to copy an entry in or to look one up, never
// while calling out, so neither the sender's worker nor a window that asks
// sixty times a second can hold up the other. The sound output's callback
// never touches it.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "playback/audio_device.h"

namespace vellicord {

// A token keyed: [first_char, end_char) of the text, counted in characters
// from the start of the playback, and the time its first tone starts.
struct SoundingToken {
  std::int64_t first_char = 0;
  std::int64_t end_char = 0;
  TimePoint start{};
};

// A tone: [start, end).
struct SoundingTone {
  TimePoint start{};
  TimePoint end{};
};

class SoundingLog {
 public:
  static constexpr int kCapacity = 256;

  // Forgets everything (a new playback).
  void Reset();
  // Notes a tone and its token (token.first_char < 0: a tone of no token).
  // Tones come in the order they start.
  void Add(const SoundingTone& tone, const SoundingToken& token);
  // The token of the last tone that had started by `when`, if it has one.
  std::optional<SoundingToken> TokenAt(TimePoint when) const;
  // The tone sounding at `when`, if any.
  std::optional<SoundingTone> ToneAt(TimePoint when) const;
  // The first token that starts after `when`, if it has been noted already.
  std::optional<SoundingToken> NextTokenAfter(TimePoint when) const;
  // The last tone noted, if any.
  std::optional<SoundingTone> LastTone() const;

 private:
  struct Entry {
    SoundingTone tone;
    SoundingToken token;
  };
  // All need mu_.
  std::int64_t Oldest() const;                     // the index of the oldest entry kept
  std::int64_t FirstAfter(TimePoint when) const;   // of the first entry starting after `when`
  const Entry* LastStarted(TimePoint when) const;  // the last entry started by `when`

  mutable std::mutex mu_;
  std::array<Entry, kCapacity> entries_{};
  std::int64_t count_ = 0;  // tones added since Reset; entry i is at i % kCapacity
};

}  // namespace vellicord
