// ResultSpeaker: what the window announces (a practice result, a run's
// verdict) spoken through a voice, when the sound is free: never while
// Morse sounds. Its owner gives it the texts (Say) and, whenever its sound
// output may have become free, asks what to play (TakeWhenFree). A text
// said while the sound is busy waits, and a newer one takes its place: what
// is spoken once the sound is free is the latest news, not a backlog of
// what has changed since (a count-down, a status passed).
//
// Off by default ("speak results" in the settings): off, Say keeps nothing.
// Threads: one thread, the owner's (the window's); the voice is called on
// it, in TakeWhenFree.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "model/spoken_answers.h"

namespace vellicord {

class ResultSpeaker {
 public:
  static constexpr std::size_t kMaxWaiting = 1;

  // voice: the engine that says the texts (null: none, nothing is said).
  void SetVoice(AnswerVoice* voice) { voice_ = voice; }
  void SetOn(bool on);
  bool On() const { return on_; }

  // Speak text when the sound is free.
  void Say(std::string_view text);
  bool Waiting() const { return !waiting_.empty(); }
  // With the sound free: the voice of the oldest text waiting, to be played
  // at once (no delay); null when nothing waits or the sound is busy.
  std::shared_ptr<const AnswerSound> TakeWhenFree(bool sound_free);

 private:
  AnswerVoice* voice_ = nullptr;
  bool on_ = false;
  std::deque<std::string> waiting_;
};

}  // namespace vellicord
