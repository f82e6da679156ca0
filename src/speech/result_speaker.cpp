/*
 * Say puts texts in a queue trimmed from the front to kMaxWaiting, and TakeWhenFree turns the
 * oldest one left into sound on the caller's thread.
 */
#include "speech/result_speaker.h"

namespace vellicord {

void ResultSpeaker::SetOn(bool on) {
  on_ = on;
  if (!on_) waiting_.clear();
}

void ResultSpeaker::Say(std::string_view text) {
  if (!on_ || voice_ == nullptr || text.empty()) return;
  waiting_.emplace_back(text);
  while (waiting_.size() > kMaxWaiting) waiting_.pop_front();
}

std::shared_ptr<const AnswerSound> ResultSpeaker::TakeWhenFree(bool sound_free) {
  // A text the voice gives no samples for is dropped and the next one tried.
  while (sound_free && !waiting_.empty()) {
    auto sound = std::make_shared<AnswerSound>();
    sound->voice = voice_->Speak(waiting_.front());
    waiting_.pop_front();
    if (!sound->voice.empty()) return sound;
  }
  return nullptr;
}

}  // namespace vellicord
