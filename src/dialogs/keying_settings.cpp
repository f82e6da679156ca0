/*
 * Keeps the speed, tone and weight values in one weight model and the settings file in step with
 * them. The three setters share a path: bring the value into range, stop if it is already held,
 * store it, write its key, emit Changed. A failed write goes through Written, which signals it,
 * and the new value stays in force. WeightAccepted hands its error to the caller instead.
 */
#include "dialogs/keying_settings.h"

#include <algorithm>

#include "model/startup.h"

namespace vellicord {

KeyingSettings::KeyingSettings(ProfileFile& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
  const StartupValues start = LoadStartupValues(settings_, weight_);
  std::string error;
  // Written takes error by reference, so it sees the text that the write call in its first
  // argument leaves there. No listener can be connected during construction, so first_write_error_
  // is what keeps a failure readable afterwards.
  if (start.tone_box_changed) Written(WriteToneSetting(settings_, start.tone_box, &error), error);
  if (start.speed_box_changed) {
    Written(WriteSpeedSetting(settings_, weight_.Params(), &error), error);
  }
}

int KeyingSettings::SpeedWpm() const { return SpeedBoxValue(weight_.Params().Speed); }

int KeyingSettings::ToneHz() const { return static_cast<int>(weight_.Params().Tone); }

int KeyingSettings::EffectiveSpeedWpm() const {
  return static_cast<int>(weight_.Params().EffectiveSpeed);
}

void KeyingSettings::SetSpeed(int wpm) {
  wpm = std::clamp(wpm, kMinSpeedWpm, kMaxSpeedWpm);
  KeyingParameters& p = weight_.Params();
  if (p.Speed == wpm) return;
  p.Speed = wpm;
  weight_.LoadTrackBars();
  std::string error;
  Written(WriteSpeedSetting(settings_, p, &error), error);
  emit Changed();
}

void KeyingSettings::SetTone(int hz) {
  hz = std::clamp(hz, kMinToneHz, kMaxToneHz);
  if (weight_.Params().Tone == hz) return;
  weight_.Params().Tone = hz;
  std::string error;
  Written(WriteToneSetting(settings_, hz, &error), error);
  emit Changed();
}

void KeyingSettings::SetEffectiveSpeed(int wpm) {
  wpm = EffectiveSpeedValue(wpm);
  if (weight_.Params().EffectiveSpeed == wpm) return;
  weight_.Params().EffectiveSpeed = wpm;
  std::string error;
  Written(WriteEffectiveSpeedSetting(settings_, wpm, &error), error);
  emit Changed();
}

bool KeyingSettings::WeightAccepted(std::string* error) {
  if (!weight_.ParamsChanged()) return true;
  const bool ok = WriteWeightSettings(settings_, weight_.Params(), error);
  // Emitted even after a failed write, because the model's values have moved all the same.
  emit Changed();
  return ok;
}

void KeyingSettings::Written(bool ok, const std::string& error) {
  if (ok) return;
  // A later failure is still signalled but does not replace the first reason.
  if (first_write_error_.empty()) first_write_error_ = error;
  emit WriteFailed(QString::fromStdString(error));
}

}  // namespace vellicord
