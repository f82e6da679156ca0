// SpokenResults: the window's side of "speak results": each text it is
// given (what the window announces: a practice result, a run's verdict) is
// spoken through the speech engine once the sound output is free, never
// over Morse. For each it takes the output as a playback does
// (OutputUser::kSpeech), plays the voice through the player and gives the
// output back when it has sounded; while anyone else holds the output, the
// latest text waits.
//
// Say has the shape of an announcer's speaker: an announcing window hands
// it each text it announces.
// User-interface thread only.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "app/playback_driver.h"
#include "model/listeners.h"
#include "playback/output_holder.h"
#include "speech/result_speaker.h"

namespace vellicord {

class SpokenResults : public QObject {
  Q_OBJECT

 public:
  // voice: the engine, asked when there is something to say (null: none).
  SpokenResults(PlaybackDriver& player, OutputHolder& output, std::function<AnswerVoice*()> voice,
                QObject* parent = nullptr);

  void SetOn(bool on);
  bool On() const { return speaker_.On(); }
  // Speak text once the sound is free (nothing while off).
  void Say(const QString& text);

 private:
  void SpeakIfFree();

  PlaybackDriver& player_;
  OutputHolder& output_;
  std::function<AnswerVoice*()> voice_;
  ResultSpeaker speaker_;
  Subscription output_changed_;
};

}  // namespace vellicord
