/*
 * Speaks texts one at a time through an output shared with other users. Both a new text and a
 * change of the output's holder lead to SpeakIfFree, so a text that had to wait is tried again
 * when the output is released.
 */
#include "app/spoken_results.h"

namespace vellicord {

SpokenResults::SpokenResults(PlaybackDriver& player, OutputHolder& output,
                             std::function<AnswerVoice*()> voice, QObject* parent)
    : QObject(parent), player_(player), output_(output), voice_(std::move(voice)) {
  output_changed_ = output_.Observe([this] { SpeakIfFree(); });
  connect(&player_, &PlaybackDriver::StateChanged, this, [this](PlaybackDriver::State state) {
    // The player serves other users too: their Idle must not release an output that speech does
    // not hold.
    if (state == PlaybackDriver::State::Idle && output_.HeldBy(OutputUser::kSpeech)) {
      output_.Release(OutputUser::kSpeech);  // and the next one, if any, through the observer
    }
  });
}

void SpokenResults::SetOn(bool on) {
  if (on && voice_) speaker_.SetVoice(voice_());
  speaker_.SetOn(on);
}

void SpokenResults::Say(const QString& text) {
  if (!speaker_.On()) return;
  speaker_.Say(text.toStdString());
  SpeakIfFree();
}

void SpokenResults::SpeakIfFree() {
  if (!speaker_.Waiting() || output_.Busy() || player_.Busy()) return;
  const std::shared_ptr<const AnswerSound> sound = speaker_.TakeWhenFree(true);
  if (!sound || !output_.Take(OutputUser::kSpeech)) return;
  player_.PlayVoice(sound);
}

}  // namespace vellicord
